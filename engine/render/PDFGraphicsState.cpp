/*
 * Holds operands as text tokens. Push ignores empty text, throws at PDFLimits::kMaxOperands, and
 * grows the storage 100 slots at a time. Pops from an empty stack return 0 or an empty string.
 */
#include "render/PDFGraphicsState.h"

#include "core/OrvantaPDFLibraryExtra.h"
#include "core/OrvantaPDFLibraryLimits.h"

void TPDFOperandStack::Push(const std::string& text) {
  if (text.empty()) return;
  if (OperandCount >= PDFLimits::kMaxOperands)
    throw PDFLimits::TLimitReached("more than " + std::to_string(PDFLimits::kMaxOperands) +
                                   " operands on the operand stack (its limit)");
  // Slots above OperandCount are reused, not freed.
  if (OperandCount >= static_cast<int32_t>(Operands.size())) Operands.resize(Operands.size() + 100);
  Operands[OperandCount++] = text;
}

double TPDFOperandStack::PopNumber() {
  if (OperandCount == 0) return 0;
  return ParsePDFDecimal(Operands[--OperandCount]);
}

std::string TPDFOperandStack::PopOperand() {
  if (OperandCount == 0) return {};
  return std::move(Operands[--OperandCount]);
}

const std::string& TPDFOperandStack::At(int32_t i) const {
  static const std::string empty;
  // An index out of range returns a shared empty string.
  return i >= 0 && i < OperandCount ? Operands[i] : empty;
}
