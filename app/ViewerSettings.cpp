// SPDX-License-Identifier: Apache-2.0
#include "app/ViewerSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The length of the Options text, one character per flag; OptionsText and ApplyOptionsText both
// index arrays of this size.
constexpr int kOptionsLength = 11;
// Modifier bits ORed above the key code held in the low byte, as ShortcutToKeySequence and
// KeySequenceToShortcut read and write them.
constexpr int kShift = 0x2000, kCtrl = 0x4000, kAlt = 0x8000;

// Key codes of the stored values and the keys they stand for.
struct TKeyCode {
  int code;
  Qt::Key key;
};
// Searched front to back by both lookups, so the first match wins. Qt::Key_Minus and Qt::Key_Slash
// each appear under two codes: both codes read as the same key, but CodeOfKey always writes the
// earlier one (0x6D and 0x6F).
constexpr TKeyCode kKeyCodes[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},      {0x0D, Qt::Key_Return},   {0x13, Qt::Key_Pause},
    {0x1B, Qt::Key_Escape},    {0x20, Qt::Key_Space},    {0x21, Qt::Key_PageUp},   {0x22, Qt::Key_PageDown},
    {0x23, Qt::Key_End},       {0x24, Qt::Key_Home},     {0x25, Qt::Key_Left},     {0x26, Qt::Key_Up},
    {0x27, Qt::Key_Right},     {0x28, Qt::Key_Down},     {0x2D, Qt::Key_Insert},   {0x2E, Qt::Key_Delete},
    {0x6A, Qt::Key_Asterisk},  {0x6B, Qt::Key_Plus},     {0x6D, Qt::Key_Minus},    {0x6F, Qt::Key_Slash},
    {0xBA, Qt::Key_Semicolon}, {0xBB, Qt::Key_Equal},    {0xBC, Qt::Key_Comma},    {0xBD, Qt::Key_Minus},
    {0xBE, Qt::Key_Period},    {0xBF, Qt::Key_Slash},    {0xC0, Qt::Key_QuoteLeft}, {0xDB, Qt::Key_BracketLeft},
    {0xDC, Qt::Key_Backslash}, {0xDD, Qt::Key_BracketRight}, {0xDE, Qt::Key_Apostrophe},
};

// Digit and letter codes equal Qt's own key values, so they pass through unchanged. The keypad
// range 0x60 to 0x69 maps onto the plain digits, which CodeOfKey writes back as 0x30 to 0x39. The
// range 0x70 to 0x87 covers Qt::Key_F1 to Qt::Key_F24.
Qt::Key KeyOfCode(int code) {
  if ((code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x5A)) return static_cast<Qt::Key>(code);
  if (code >= 0x60 && code <= 0x69) return static_cast<Qt::Key>(Qt::Key_0 + code - 0x60);  // keypad digits
  if (code >= 0x70 && code <= 0x87) return static_cast<Qt::Key>(Qt::Key_F1 + code - 0x70);
  for (const TKeyCode& k : kKeyCodes) {
    if (k.code == code) return k.key;
  }
  return Qt::Key_unknown;
}

// The reverse of KeyOfCode for the keys it knows; 0 means no storable code, and callers treat that
// as no shortcut.
int CodeOfKey(int key) {
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + key - Qt::Key_F1;
  for (const TKeyCode& k : kKeyCodes) {
    if (k.key == key) return k.code;
  }
  return 0;
}
}  // namespace

const TShortcutValues kDefaultShortcuts = {16451, 16472, 16457, 16467, 16453, 49239, 49232,
                                           49221, 49238, 49218, 49217, 49225, 49219};
// Must hold the same numbers as kDefaultShortcuts in the same order, that is
// KeysText(kDefaultShortcuts).
const QString kDefaultKeysText =
    QStringLiteral("16451|16472|16457|16467|16453|49239|49232|49221|49238|49218|49217|49225|49219");

QString FileTypeDescription(const TFileTypeFilter& type) {
  // The context "FileTypes" must match the one the descriptions were marked with in
  // kFileTypeFilters.
  return QCoreApplication::translate("FileTypes", type.description);
}

QString FileTypeExtension(int index) {
  if (index < 1 || index > 9) return {};
  // Skips the pattern's leading "*.", so "*.txt" gives "txt".
  return QString::fromLatin1(kFileTypeFilters[index - 1].pattern + 2);
}

int PageFormatCode(int index) {
  // Index 1, the text type, has no page format and maps to -1.
  static constexpr int kCodes[9] = {-1, 1, 6, 5, 0, 4, 2, 3, 7};
  return index < 1 || index > 9 ? -1 : kCodes[index - 1];
}

QString WithExtension(const QString& fileName, const QString& e) {
  // The test only looks at the last four characters, so "scan.PNG" with e "png" is returned as it
  // is. Otherwise the complete base name keeps any inner dots ("dir/a.b.txt" becomes
  // "dir/a.b.png"), and a bare name gains QFileInfo's path, so "scan" becomes "./scan.png".
  if (fileName.right(4).toLower() == u'.' + e) return fileName;
  const QFileInfo info(fileName);
  return info.path() + u'/' + info.completeBaseName() + u'.' + e;
}

int FormatIndexOfExtension(const QString& extension) {
  const QString e = extension.toLower();
  // The two long spellings are checked before the loop because FileTypeExtension only gives the
  // three-letter ones.
  if (e == QStringLiteral("jpeg")) return 2;
  if (e == QStringLiteral("tiff")) return 9;
  for (int k = 1; k <= 9; ++k) {
    // The emptiness test keeps an empty extension from matching any type, so "" gives 0.
    if (!e.isEmpty() && e == FileTypeExtension(k)) return k;
  }
  return 0;
}

QString SaveAsFileName(const QString& fileName, int k) {
  const QString e = FileTypeExtension(k);
  if (e.isEmpty()) return fileName;
  const QString suffix = QFileInfo(fileName).suffix();
  // Text keeps a suffix that names no known type (index 0) or "txt" itself (index 1): notes.md
  // stays notes.md, but photo.png becomes photo.txt.
  if (k == 1 && !suffix.isEmpty() && FormatIndexOfExtension(suffix) < 2) return fileName;
  // The type's extension as the user spelt it stays (photo.jpeg, scan.TIFF).
  if (k > 1 && FormatIndexOfExtension(suffix) == k) return fileName;
  return WithExtension(fileName, e);
}

// Characters other than ASCII digits are skipped, so "12a3" reads 123 and "-5" reads 5.
int DigitsToInt(const QString& text) {
  qint64 value = 0;
  for (QChar c : text.trimmed()) {
    if (c < u'0' || c > u'9') continue;
    // Clamping at every step keeps value at most INT_MAX, so value * 10 + 9 always fits in qint64.
    value = std::min<qint64>(value * 10 + (c.unicode() - u'0'), std::numeric_limits<int>::max());
  }
  return static_cast<int>(value);
}

TShortcutValues ParseKeys(const QString& keys, int* count) {
  TShortcutValues values{};
  // The added bar closes the last part, so "1|2" is read as "1|2|".
  const QString s = keys + u'|';
  qsizetype start = 0;
  int i = 0;
  for (;;) {
    const qsizetype bar = s.indexOf(u'|', start);
    // indexOf gives -1 when no bar is left, which also satisfies this test. Example: "5|7||9"
    // reads 5 and 7, then stops at the empty part with a count of 2.
    if (bar <= start) break;  // no more bars, or an empty part
    const int value = DigitsToInt(s.mid(start, bar - start));
    // A value above 0xFFFF leaves that slot at 0 but still counts as read.
    if (i < kShortcutCount && value <= 0xFFFF) values[i] = value;
    ++i;
    start = bar + 1;
  }
  if (count) *count = std::min(i, kShortcutCount);
  return values;
}

QString KeysText(const TShortcutValues& values) {
  QStringList parts;
  // Writes all 13 values, zeros included, so ParseKeys on the result reads the same array back.
  for (int v : values) parts << QString::number(v);
  return parts.join(u'|');
}

QKeySequence ShortcutToKeySequence(int value) {
  // Only the low byte and the three modifier bits are used. Example: 0x2041 gives the key A,
  // because 0x41 lies in the letter range, with Shift set.
  if (value <= 0 || value > 0xFFFF) return {};
  const Qt::Key key = KeyOfCode(value & 0xFF);
  if (key == Qt::Key_unknown) return {};
  int modifiers = 0;
  if (value & kShift) modifiers |= Qt::SHIFT;
  if (value & kCtrl) modifiers |= Qt::CTRL;
  if (value & kAlt) modifiers |= Qt::ALT;
  return QKeySequence(modifiers | key);
}

int KeySequenceToShortcut(const QKeySequence& sequence) {
  if (sequence.isEmpty()) return 0;
  // Only the first key combination of a multi-key sequence is stored, and modifiers other than
  // Shift, Ctrl and Alt are dropped. Example: Ctrl+K gives 0x4B | 0x4000.
  const QKeyCombination combination = sequence[0];
  const int code = CodeOfKey(combination.key());
  if (code == 0) return 0;
  const Qt::KeyboardModifiers m = combination.keyboardModifiers();
  return code | (m & Qt::ShiftModifier ? kShift : 0) | (m & Qt::ControlModifier ? kCtrl : 0) |
         (m & Qt::AltModifier ? kAlt : 0);
}

QString TViewerSettings::OptionsText() const {
  // This order is the stored order and must match the pointer array in ApplyOptionsText.
  const bool flags[kOptionsLength] = {MenuBarTicked,        ToolBarTicked,         StatusBarTicked,
                                      ShowTipsAtStartup,    AllowPreviewCopySave,  QuickSaveEnabled,
                                      ShowResultOnStatusBar, PlaySoundOnSave,      SilentMode,
                                      MaximizeMainWindow,   MaximizePreviewWindow};
  QString text;
  for (bool f : flags) text += f ? u'1' : u'0';
  return text;
}

void TViewerSettings::ApplyOptionsText(const QString& options) {
  // A text shorter than kOptionsLength is ignored whole, leaving every flag as it was.
  if (options.size() <= 10) return;
  bool* flags[kOptionsLength] = {nullptr,           &ToolBarTicked,         &StatusBarTicked,
                                 &ShowTipsAtStartup, &AllowPreviewCopySave, &QuickSaveEnabled,
                                 &ShowResultOnStatusBar, &PlaySoundOnSave,   &SilentMode,
                                 &MaximizeMainWindow, &MaximizePreviewWindow};
  // Starts at 1 because slot 0 holds no pointer. Any character other than '1' reads as off.
  for (int i = 1; i < kOptionsLength; ++i) *flags[i] = options.at(i) == u'1';
}

void TViewerSettings::Load(QSettings& store) {
  // A field changes only when the key exists and its value converts to an int; otherwise it keeps
  // its default.
  auto readInt = [&store](const char* name, int& field) {
    bool ok = false;
    const int v = store.value(QLatin1String(name)).toInt(&ok);
    if (store.contains(QLatin1String(name)) && ok) field = v;
  };
  auto readText = [&store](const char* name, QString& field) {
    if (store.contains(QLatin1String(name))) field = store.value(QLatin1String(name)).toString();
  };
  QString options;
  // Read first but applied only after the other values, by ApplyOptionsText near the end.
  readText("Options", options);
  readText("AutoSaveFolder", AutoSaveFolder);
  readText("SoundFile", SoundFile);
  readInt("NamingConvention", NamingConvention);
  readInt("NamingLength", NamingLength);
  readInt("FileType", FileType);
  readText("Keys", Keys);
  readInt("EmailProgram", EmailProgram);
  readInt("EmailPicture", EmailPicture);
  readInt("Tips", Tips);
  readInt("CropToolKey", CropToolKey);
  readInt("FindKey", FindKey);
  readInt("TrimToInkKey", TrimToInkKey);
  if (store.contains(QStringLiteral("TrimPadding"))) {
    bool number = false;
    const double padding = store.value(QStringLiteral("TrimPadding")).toDouble(&number);
    // A value that is not a number, infinite or negative keeps the current padding; a larger one
    // is cut to kMostTrimPadding, so 100 becomes 72.
    if (number && std::isfinite(padding) && padding >= 0) TrimPadding = std::min(padding, kMostTrimPadding);
  }
  if (store.contains(QStringLiteral("OutlinePanelShown")))
    OutlinePanelShown = store.value(QStringLiteral("OutlinePanelShown")).toBool();
  readInt("OutlinePanelWidth", OutlinePanelWidth);
  if (store.contains(QStringLiteral("ThumbnailsShown")))
    ThumbnailsShown = store.value(QStringLiteral("ThumbnailsShown")).toBool();
  if (store.contains(QStringLiteral("FindMatchAccents")))
    FindMatchAccents = store.value(QStringLiteral("FindMatchAccents")).toBool();
  if (store.contains(QStringLiteral("CRLFLineEnds")))
    CRLFLineEnds = store.value(QStringLiteral("CRLFLineEnds")).toBool();
  // A form number from a newer or damaged file reads as the lines laid out.
  const int textForm = store.value(QStringLiteral("CropTextForm"), 0).toInt();
  CropTextForm = textForm >= 0 && textForm <= 2 ? textForm : 0;
  // The current value serves as the default, so a missing key leaves it unchanged.
  RecognitionLanguages = store.value(QStringLiteral("RecognitionLanguages"), RecognitionLanguages).toString();
  if (store.contains(QStringLiteral("EscEndsSlideShowProgram")))
    EscEndsSlideShowProgram = store.value(QStringLiteral("EscEndsSlideShowProgram")).toBool();
  // A layout number from a newer or damaged file keeps the default.
  if (const int layout = store.value(QStringLiteral("PageLayout"), PageLayout).toInt(); layout >= 0 && layout <= 3)
    PageLayout = layout;
  if (store.contains(QStringLiteral("FirstPageAlone")))
    FirstPageAlone = store.value(QStringLiteral("FirstPageAlone")).toBool();
  readInt("OutputDpi", OutputDpi);
  readInt("SaveAsFileType", SaveAsFileType);
  readText("CropPagesFolder", CropPagesFolder);
  ApplyOptionsText(options);
  // A missing key yields an empty array.
  WindowGeometry = store.value(QStringLiteral("WindowGeometry")).toByteArray();
  const QStringList recent = store.value(QStringLiteral("RecentFiles")).toStringList();
  RecentFiles.clear();
  // Walks the stored list from its end, because AddRecentFile prepends: stored [b, a] adds a, then
  // b, and ends as [b, a] again. Each path is also made absolute, duplicates are removed and the
  // list is capped along the way.
  for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
    if (!it->isEmpty()) AddRecentFile(*it);
  }
}

void TViewerSettings::AddRecentFile(const QString& fileName) {
  // Made absolute first, so the same file given by a relative and an absolute name counts once.
  const QString path = QFileInfo(fileName).absoluteFilePath();
  RecentFiles.removeAll(path);
  RecentFiles.prepend(path);
  while (RecentFiles.size() > kRecentFileCount) RecentFiles.removeLast();
}

bool TViewerSettings::Save(QSettings& store) const {
  // Nothing is written to a store that cannot be written.
  if (!store.isWritable()) return false;
  store.setValue(QStringLiteral("Options"), OptionsText());
  store.setValue(QStringLiteral("AutoSaveFolder"), AutoSaveFolder);
  store.setValue(QStringLiteral("SoundFile"), SoundFile);
  store.setValue(QStringLiteral("NamingConvention"), NamingConvention);
  store.setValue(QStringLiteral("NamingLength"), NamingLength);
  store.setValue(QStringLiteral("FileType"), FileType);
  store.setValue(QStringLiteral("Keys"), Keys);
  store.setValue(QStringLiteral("EmailProgram"), EmailProgram);
  store.setValue(QStringLiteral("EmailPicture"), EmailPicture);
  store.setValue(QStringLiteral("Tips"), Tips);
  store.setValue(QStringLiteral("CropToolKey"), CropToolKey);
  store.setValue(QStringLiteral("FindKey"), FindKey);
  store.setValue(QStringLiteral("TrimToInkKey"), TrimToInkKey);
  store.setValue(QStringLiteral("TrimPadding"), TrimPadding);
  store.setValue(QStringLiteral("OutlinePanelShown"), OutlinePanelShown);
  store.setValue(QStringLiteral("OutlinePanelWidth"), OutlinePanelWidth);
  store.setValue(QStringLiteral("ThumbnailsShown"), ThumbnailsShown);
  store.setValue(QStringLiteral("FindMatchAccents"), FindMatchAccents);
  store.setValue(QStringLiteral("CRLFLineEnds"), CRLFLineEnds);
  store.setValue(QStringLiteral("CropTextForm"), CropTextForm);
  store.setValue(QStringLiteral("RecognitionLanguages"), RecognitionLanguages);
  store.setValue(QStringLiteral("EscEndsSlideShowProgram"), EscEndsSlideShowProgram);
  store.setValue(QStringLiteral("PageLayout"), PageLayout);
  store.setValue(QStringLiteral("FirstPageAlone"), FirstPageAlone);
  store.setValue(QStringLiteral("OutputDpi"), OutputDpi);
  store.setValue(QStringLiteral("SaveAsFileType"), SaveAsFileType);
  store.setValue(QStringLiteral("CropPagesFolder"), CropPagesFolder);
  // An empty geometry is not written, so one already in the store stays.
  if (!WindowGeometry.isEmpty()) store.setValue(QStringLiteral("WindowGeometry"), WindowGeometry);
  if (RecentFiles.isEmpty()) {
    // An empty list removes the key rather than storing an empty list.
    store.remove(QStringLiteral("RecentFiles"));
  } else {
    store.setValue(QStringLiteral("RecentFiles"), RecentFiles);
  }
  // sync writes the file now, so status reports any write failure from this save.
  store.sync();
  return store.status() == QSettings::NoError;
}

QSettings* NewViewerSettingsStore() {
  // The caller owns the returned object.
  return new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tesselby"),
                       QStringLiteral("Velomira"));
}
