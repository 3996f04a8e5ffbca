// SPDX-License-Identifier: Apache-2.0
// The viewer's stored settings: the values kept in the user's settings file
// (organisation "Tesselby", application "Velomira"), under their stored names.
#pragma once

#include <QByteArray>
#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <array>

class QSettings;

// The user's shortcuts: 13 operations, each a 16-bit value (the key code in
// the low byte, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt; 0 none), stored as
// "Keys": the values in decimal joined by "|".
constexpr int kShortcutCount = 13;
using TShortcutValues = std::array<int, kShortcutCount>;
extern const TShortcutValues kDefaultShortcuts;
extern const QString kDefaultKeysText;
// The crop tool's menu item, stored apart as "CropToolKey": Ctrl+K.
constexpr int kDefaultCropToolKey = 16459;
// The find bar's menu item, stored apart as "FindKey": Ctrl+F.
constexpr int kDefaultFindKey = 16454;
// The most padding "Trim to ink" leaves around the ink: an inch.
constexpr double kMostTrimPadding = 72;
// Shortcuts kept for fixed commands: Ctrl+O, Ctrl+T, Ctrl+G.
constexpr int kShortcutOpen = 16463, kShortcutZoomTo = 16468, kShortcutGoTo = 16455;

// The save dialog's nine file types, in the order of the format index (1 to 9).
struct TFileTypeFilter {
  const char* description;
  const char* pattern;
};
// The descriptions are translated where they are shown (FileTypeDescription).
inline constexpr TFileTypeFilter kFileTypeFilters[9] = {
    {QT_TRANSLATE_NOOP("FileTypes", "Text File (*.txt)"), "*.txt"},
    {QT_TRANSLATE_NOOP("FileTypes", "JPEG File (*.jpg)"), "*.jpg"},
    {QT_TRANSLATE_NOOP("FileTypes", "GIF File (*.gif)"), "*.gif"},
    {QT_TRANSLATE_NOOP("FileTypes", "PNG File (*.png)"), "*.png"},
    {QT_TRANSLATE_NOOP("FileTypes", "Bitmap File (*.bmp)"), "*.bmp"},
    {QT_TRANSLATE_NOOP("FileTypes", "Encapsulated PostScript File (*.eps)"), "*.eps"},
    {QT_TRANSLATE_NOOP("FileTypes", "Windows Metafile (WMF) (*.wmf)"), "*.wmf"},
    {QT_TRANSLATE_NOOP("FileTypes", "Enhanced Metafile (EMF) (*.emf)"), "*.emf"},
    {QT_TRANSLATE_NOOP("FileTypes", "TIFF File (*.tif)"), "*.tif"},
};
// A file type's description as the save dialog shows it, in the user's language.
QString FileTypeDescription(const TFileTypeFilter& type);

// The crop area's text forms (CropTextForm 0, 1, 2) as the page menu names them.
// Translated where shown, in the context "TMainWindow".
inline constexpr const char* kCropTextFormCaptions[3] = {QT_TRANSLATE_NOOP("TMainWindow", "Text as &laid out"),
                                                         QT_TRANSLATE_NOOP("TMainWindow", "Text &joined"),
                                                         QT_TRANSLATE_NOOP("TMainWindow", "Text as &table")};

// The extension of format index 1 to 9 ("txt" ... "tif"); empty for any other.
QString FileTypeExtension(int index);
// The engine's page format code of format index 2 to 9 (1 JPEG, 6 GIF, 5 PNG,
// 0 BMP, 4 EPS, 2 WMF, 3 EMF, 7 TIFF); -1 for text and any other index.
int PageFormatCode(int index);
// fileName with the extension e unless its last four characters, in lower
// case, already are "." and e: scan.txt becomes scan.png, scan scan.png.
QString WithExtension(const QString& fileName, const QString& e);
// The format index 1 to 9 an extension names, in any case: "txt" ... "tif",
// and "jpeg" and "tiff" beside "jpg" and "tif"; 0 for any other.
int FormatIndexOfExtension(const QString& extension);
// The name a file of format index k is saved under, so that its extension
// always says what it holds: a picture keeps an extension that names its
// format (photo.jpeg) and otherwise takes its format's as WithExtension gives
// it; text takes "txt" when the name has no extension or one of a picture
// format, and keeps any other (notes.md).
QString SaveAsFileName(const QString& fileName, int k);

// The trimmed text's digits as one number (0 when there are none); a number
// too large for an int saturates.
int DigitsToInt(const QString& text);
// The values of a Keys text, read part by part up to the first empty part; a
// part beyond the 13th, or one whose value does not fit 16 bits, is ignored.
// count receives how many of the 13 were read.
TShortcutValues ParseKeys(const QString& keys, int* count = nullptr);
QString KeysText(const TShortcutValues& values);
// A shortcut value as a key sequence (empty for 0 or a key we do not know),
// and back (0 for a sequence without a key we can store).
QKeySequence ShortcutToKeySequence(int value);
int KeySequenceToShortcut(const QKeySequence& sequence);

struct TViewerSettings {
  // The on/off flags of the "Options" text, one character each, in stored order.
  bool MenuBarTicked = true;
  bool ToolBarTicked = true;
  bool StatusBarTicked = true;
  bool ShowTipsAtStartup = false;
  bool AllowPreviewCopySave = true;
  bool QuickSaveEnabled = false;
  bool ShowResultOnStatusBar = true;
  bool PlaySoundOnSave = false;
  bool SilentMode = false;
  bool MaximizeMainWindow = false;
  bool MaximizePreviewWindow = false;

  QString AutoSaveFolder;
  QString SoundFile;
  int NamingConvention = 0;
  int NamingLength = 20;
  int FileType = 1;
  QString Keys;
  int EmailProgram = -1;
  int EmailPicture = 0;
  int Tips = 0;
  int CropToolKey = kDefaultCropToolKey;
  int FindKey = kDefaultFindKey;
  // "Trim to ink"'s shortcut, stored apart as "TrimToInkKey" (none by
  // default), and the padding in points it leaves around the ink
  // ("TrimPadding", at least 0; a stored value that is not a number keeps 2).
  int TrimToInkKey = 0;
  double TrimPadding = 2;
  // The outline panel beside the page: whether the user keeps it shown (it
  // is hidden all the same for a document without an outline) and its width
  // in layout units ("OutlinePanelShown", "OutlinePanelWidth").
  bool OutlinePanelShown = true;
  int OutlinePanelWidth = 220;
  // The thumbnails panel beside the page: whether the user keeps it shown
  // ("ThumbnailsShown").
  bool ThumbnailsShown = false;
  // The find bar's "Match accents" ("FindMatchAccents"): off, the page's
  // accents are passed over where the searched text has none.
  bool FindMatchAccents = false;
  // Text copied or saved (Copy as text, text files) ends its lines with CR LF
  // instead of LF, for programs that want Windows line ends ("CRLFLineEnds").
  bool CRLFLineEnds = false;
  // The form of the crop area's text for Copy as text and text files
  // ("CropTextForm"): 0 the lines as the page sets them, 1 a paragraph's
  // lines joined, 2 a table (cells apart by tabs, and an HTML table beside
  // the copied text). A file without it, or with another value, reads as 0.
  int CropTextForm = 0;
  // The languages text is read from pictures in, as the recognition
  // library names them joined by "+" ("eng+deu"); empty: the document's
  // /Lang and English ("RecognitionLanguages").
  QString RecognitionLanguages;
  // Esc in the slide show closes the window, ending the program, instead of
  // leaving the show ("EscEndsSlideShowProgram").
  bool EscEndsSlideShowProgram = false;
  // How the pages stand ("PageLayout"): 0 one page at a time, 1 continuous,
  // 2 two pages side by side, 3 two pages continuous; with two pages the
  // first page stands alone, as a book's cover ("FirstPageAlone").
  int PageLayout = 1;
  bool FirstPageAlone = true;
  // The resolution pictures are copied and saved at ("OutputDpi"), as the
  // adjust window last chose it; 0 takes the screen's pixels.
  int OutputDpi = 0;
  // The type Save As offers first: the one last saved with ("SaveAsFileType",
  // the dialog's type number, 1 Text File).
  int SaveAsFileType = 1;
  // The folder Save crop area of pages... last saved to ("CropPagesFolder");
  // empty until then.
  QString CropPagesFolder;

  // Beside the values above: the main window's place, size and maximised
  // state as the toolkit saves them ("WindowGeometry", empty until the window
  // first closed), and the files last opened, the latest first ("RecentFiles").
  QByteArray WindowGeometry;
  QStringList RecentFiles;
  static constexpr int kRecentFileCount = 10;
  // Puts fileName (made absolute) at the head of RecentFiles, once, keeping at most kRecentFileCount.
  void AddRecentFile(const QString& fileName);

  QString OptionsText() const;
  // Applies a stored "Options" text; one of 10 characters or fewer is ignored
  // whole, and the menu bar's flag is never read back.
  void ApplyOptionsText(const QString& options);

  // Values missing from the store keep their defaults.
  void Load(QSettings& store);
  // False when the store could not be written.
  bool Save(QSettings& store) const;
};

// The user's settings store (INI file in the XDG config folder).
QSettings* NewViewerSettingsStore();
