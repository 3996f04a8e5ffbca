// SPDX-License-Identifier: Apache-2.0
#include "render/GraphicsState.h"

#include "core/Limits.h"
#include "core/Utilities.h"

// Numbers use the value parsed at push time; every other kind parses Text again on each call.
double TPDFOperand::AsNumber() const { return Kind == kNumber ? Number : ParsePDFDecimal(Text); }

void TPDFGraphicsState::AddClipPath() {
  // The check comes before the increment, so the count never passes the limit, and the call that
  // would pass it throws with the count unchanged.
  if (ClipPaths >= PDFLimits::kMaxClipPaths)
    throw PDFLimits::TLimitReached("more than " + std::to_string(PDFLimits::kMaxClipPaths) +
                                   " clip paths in force (their limit)");
  ++ClipPaths;
}

void TPDFOperandStack::Push(std::string token) {
  // An empty token returns before the limit check, so it is neither counted nor able to throw.
  if (token.empty()) return;
  if (OperandCount >= PDFLimits::kMaxOperands)
    throw PDFLimits::TLimitReached("more than " + std::to_string(PDFLimits::kMaxOperands) +
                                   " operands on the operand stack (its limit)");
  // The stack grows only when every slot is in use. Slots above the count keep their old contents
  // until they are reused; Text is always overwritten, but Number only for numbers.
  if (OperandCount >= static_cast<int32_t>(Operands.size())) Operands.resize(Operands.size() + 100);
  TPDFOperand& op = Operands[OperandCount++];
  const char c = token[0];
  // The first character decides the kind: a digit, sign or dot, as in "-.5", makes a number; a "/"
  // makes a name; "(" or a "<" not followed by another "<" makes a string; "<<" makes a
  // dictionary; anything else, such as "[", is other.
  if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
    op.Kind = TPDFOperand::kNumber;
    op.Number = ParsePDFDecimal(token);
  } else if (c == '/') {
    op.Kind = TPDFOperand::kName;
  } else if (c == '(' || (c == '<' && (token.size() < 2 || token[1] != '<'))) {
    op.Kind = TPDFOperand::kString;
  } else if (c == '<') {
    op.Kind = TPDFOperand::kDictionary;
  } else {
    op.Kind = TPDFOperand::kOther;
  }
  op.Text = std::move(token);
}

double TPDFOperandStack::PopNumber() {
  if (OperandCount == 0) return 0;
  // Popping only lowers the count, and the slot stays for reuse.
  return Operands[--OperandCount].AsNumber();
}

std::string TPDFOperandStack::PopOperand() {
  if (OperandCount == 0) return {};
  // The text is moved out, so the slot's Text is left moved-from until a later Push overwrites it.
  return std::move(Operands[--OperandCount].Text);
}

const TPDFOperand& TPDFOperandStack::Operand(int32_t i) const {
  // A shared static empty operand answers any out-of-range index, such as -1 or Count(), so
  // callers always get a valid reference.
  static const TPDFOperand empty;
  return i >= 0 && i < OperandCount ? Operands[i] : empty;
}
