// SPDX-License-Identifier: Apache-2.0
#include "app/SaveSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "api/Kestrel.h"
#include "app/SettingsDialogHost.h"
#include "app/ViewerDialogs.h"
#include "app/SoundPlayer.h"
#include "app/VectorCropExport.h"
#include "app/ViewerSettings.h"

namespace {

const char* const kNamingEntries[] = {QT_TRANSLATE_NOOP("TSaveSettingsDialog", "Sequence number"),
                                      QT_TRANSLATE_NOOP("TSaveSettingsDialog", "Crop area coordinates"),
                                      QT_TRANSLATE_NOOP("TSaveSettingsDialog", "Text content in crop area"),
                                      QT_TRANSLATE_NOOP("TSaveSettingsDialog", "PDF page number followed by sequence number"),
                                      QT_TRANSLATE_NOOP("TSaveSettingsDialog", "Date and time"),
                                      QT_TRANSLATE_NOOP("TSaveSettingsDialog", "PDF page number followed by date and time")};
// The row of "Text content in crop area"; only with this row chosen does a click on the File
// naming label ask for a name length.
constexpr int kNamingByText = 2;
constexpr int kMinNamingLength = 20;

// A label that answers a click.
class TClickLabel : public QLabel {
 public:
  // A left press runs onClick. Other buttons are ignored, and a disabled label gets no mouse
  // presses from Qt at all.
  TClickLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
      : QLabel(text, parent), onClick_(std::move(onClick)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

// The widgets are built and connected first, then filled from the settings, and OnQuickSaveBox
// runs last because it touches every Quick Save control and must see the box's loaded state.
TSaveSettingsDialog::TSaveSettingsDialog(TSettingsDialogHost& owner) : QDialog(&owner.DialogParent()), owner_(owner) {
  setWindowTitle(tr("General Settings"));
  auto* layout = new QVBoxLayout(this);
  ShowTipsBox = new QCheckBox(tr("Show Tips of the Day on program startup"), this);
  AllowPreviewBox =
      new QCheckBox(tr("Allow copying and saving enlarged or shrinked image in preview window"), this);
  //: Keep "Ctrl+S": it is replaced by the shortcut of Save As
  QString autoSave = tr("Enable Quick Save (bypassing save-as dialog when Ctrl+S is triggered)");
  // With no Save As menu item, saveKey is empty and the replace below removes "Ctrl+S" from the
  // caption. The match ignores case, so "ctrl+s" in a translation is replaced too.
  const QString saveKey = owner_.SaveAsMenuItem() ? owner_.SaveAsMenuItem()->shortcut().toString(QKeySequence::NativeText) : QString();
  autoSave.replace(QStringLiteral("Ctrl+S"), saveKey, Qt::CaseInsensitive);
  QuickSaveBox = new QCheckBox(autoSave, this);
  CRLFLineEndsBox = new QCheckBox(tr("End lines of copied and saved text with CR LF (Windows line ends)"), this);
  for (QCheckBox* box : {ShowTipsBox, AllowPreviewBox, QuickSaveBox, CRLFLineEndsBox}) layout->addWidget(box);
  ShowTipsBox->setAccessibleDescription(tr("A tip on using the program is shown each time it starts"));
  AllowPreviewBox->setAccessibleDescription(
      tr("The preview of the adjust window offers to copy or save the picture at its new size"));
  QuickSaveBox->setAccessibleDescription(
      tr("Save writes the crop area straight into the output folder, without asking for a name"));
  CRLFLineEndsBox->setAccessibleDescription(tr("Text for Windows programs ends its lines with CR LF instead of LF"));
  CropTextFormCombo = new QComboBox(this);
  // The captions are translated in the TMainWindow context so they match the menu's wording, and
  // the '&' that marks an access key is stripped.
  for (const char* caption : kCropTextFormCaptions)
    CropTextFormCombo->addItem(QCoreApplication::translate("TMainWindow", caption).remove(u'&'));
  CropTextFormCombo->setAccessibleDescription(tr("How the text of the crop area is laid out when it is copied or saved"));
  auto* textFormRow = new QHBoxLayout;
  auto* textFormLabel = new QLabel(tr("Copy and save the crop area's text as"), this);
  textFormLabel->setBuddy(CropTextFormCombo);
  // Screen readers get the label's visible words as the combo's name.
  CropTextFormCombo->setAccessibleName(textFormLabel->text());
  textFormRow->addWidget(textFormLabel);
  textFormRow->addWidget(CropTextFormCombo, 1);
  layout->addLayout(textFormRow);
  auto* trimRow = new QHBoxLayout;
  TrimPaddingBox = new QDoubleSpinBox(this);
  TrimPaddingBox->setObjectName(QStringLiteral("TrimPaddingBox"));
  // The padding runs from 0 to kMostTrimPadding points, in steps shown to one decimal.
  TrimPaddingBox->setRange(0, kMostTrimPadding);
  TrimPaddingBox->setDecimals(1);
  //: The unit of the padding: points
  TrimPaddingBox->setSuffix(tr(" pt"));
  TrimPaddingBox->setAccessibleDescription(tr("The margin, in points, that trimming leaves around the ink"));
  auto* trimLabel = new QLabel(tr("Padding around the ink when the crop area is trimmed"), this);
  trimLabel->setBuddy(TrimPaddingBox);
  trimRow->addWidget(trimLabel);
  trimRow->addWidget(TrimPaddingBox);
  trimRow->addStretch(1);
  layout->addLayout(trimRow);

  QuickSaveGroup = new QGroupBox(tr("Quick Save Settings"), this);
  auto* grid = new QGridLayout(QuickSaveGroup);
  FolderEdit = new QLineEdit(QuickSaveGroup);
  FolderButton = new QPushButton(QStringLiteral("..."), QuickSaveGroup);
  FolderEdit->setAccessibleDescription(tr("The folder where Quick Save writes its files"));
  FolderButton->setAccessibleName(tr("Choose output folder"));
  FolderButton->setToolTip(tr("Chooses the folder where Quick Save writes its files"));
  auto* folderLabel = new QLabel(tr("Output folder"), QuickSaveGroup);
  folderLabel->setBuddy(FolderEdit);
  grid->addWidget(folderLabel, 0, 0);
  grid->addWidget(FolderEdit, 0, 1);
  grid->addWidget(FolderButton, 0, 2);
  // Clicking the label opens the length question (OnFileNamingLabel); the combo stays its buddy
  // for keyboard use.
  FileNamingLabel = new TClickLabel(tr("File naming using"), QuickSaveGroup, [this] { OnFileNamingLabel(); });
  FileNamingCombo = new QComboBox(QuickSaveGroup);
  for (const char* entry : kNamingEntries) FileNamingCombo->addItem(tr(entry));
  FileNamingLabel->setBuddy(FileNamingCombo);
  FileNamingCombo->setAccessibleName(FileNamingLabel->text());
  FileNamingCombo->setAccessibleDescription(tr("How Quick Save names its files"));
  grid->addWidget(FileNamingLabel, 1, 0);
  grid->addWidget(FileNamingCombo, 1, 1, 1, 2);
  FormatCombo = new QComboBox(QuickSaveGroup);
  FormatCombo->addItems(SaveFileTypesWithVectors());
  FormatCombo->setAccessibleDescription(tr("The type of the files Quick Save writes"));
  auto* formatLabel = new QLabel(tr("File type"), QuickSaveGroup);
  formatLabel->setBuddy(FormatCombo);
  FormatCombo->setAccessibleName(formatLabel->text());
  grid->addWidget(formatLabel, 2, 0);
  grid->addWidget(FormatCombo, 2, 1, 1, 2);
  ShowResultOnStatusBarBox = new QCheckBox(tr("Show result on status bar when Save operation completes"), QuickSaveGroup);
  PlaySoundBox = new QCheckBox(tr("Play a sound when Save operation completes"), QuickSaveGroup);
  ShowResultOnStatusBarBox->setAccessibleDescription(tr("The status bar says where Quick Save wrote the file"));
  PlaySoundBox->setAccessibleDescription(tr("A sound tells that Quick Save has written the file"));
  grid->addWidget(ShowResultOnStatusBarBox, 3, 0, 1, 3);
  grid->addWidget(PlaySoundBox, 4, 0, 1, 3);
  SoundCombo = new QComboBox(QuickSaveGroup);
  // The combo is editable but NoInsert, so a typed sound name is not added to the list. It is
  // still read through currentText by Test Sound and by OK.
  SoundCombo->setEditable(true);
  SoundCombo->setInsertPolicy(QComboBox::NoInsert);
  SoundCombo->setAccessibleName(tr("Sound"));
  SoundCombo->setAccessibleDescription(tr("The sound played when Quick Save completes: a sound of the desktop or a file"));
  SoundFileButton = new QPushButton(QStringLiteral("..."), QuickSaveGroup);
  SoundFileButton->setAccessibleName(tr("Choose sound file"));
  SoundFileButton->setToolTip(tr("Chooses a sound file to play when Quick Save completes"));
  TestSoundButton = new QPushButton(tr("Test Sound"), QuickSaveGroup);
  grid->addWidget(SoundCombo, 5, 0, 1, 2);
  grid->addWidget(SoundFileButton, 5, 2);
  grid->addWidget(TestSoundButton, 6, 2);
  layout->addWidget(QuickSaveGroup);

  auto* languagesGroup = new QGroupBox(tr("Text recognition languages"), this);
  auto* languagesLayout = new QVBoxLayout(languagesGroup);
  RecognitionLanguagesList = new QListWidget(languagesGroup);
  RecognitionLanguagesList->setAccessibleName(languagesGroup->title());
  RecognitionLanguagesList->setAccessibleDescription(
      tr("The languages in which text is read from scanned pages; tick each one to use"));
  // The list is capped at six text lines high, so a long list of installed languages scrolls
  // instead of stretching the dialog.
  RecognitionLanguagesList->setMaximumHeight(RecognitionLanguagesList->fontMetrics().height() * 6);
  languagesLayout->addWidget(RecognitionLanguagesList);
  layout->addWidget(languagesGroup);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OkButton = new QPushButton(tr("OK"), this);
  CancelButton = new QPushButton(tr("Cancel"), this);
  OkButton->setDefault(true);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);

  connect(QuickSaveBox, &QCheckBox::clicked, this, &TSaveSettingsDialog::OnQuickSaveBox);
  connect(FolderButton, &QPushButton::clicked, this, &TSaveSettingsDialog::OnFolderButton);
  connect(SoundFileButton, &QPushButton::clicked, this, &TSaveSettingsDialog::OnSoundFileButton);
  connect(TestSoundButton, &QPushButton::clicked, this, &TSaveSettingsDialog::OnTestSoundButton);
  connect(OkButton, &QPushButton::clicked, this, &TSaveSettingsDialog::OnOk);
  connect(CancelButton, &QPushButton::clicked, this, &TSaveSettingsDialog::reject);

  const TViewerSettings& s = owner_.ViewerSettings();
  ShowTipsBox->setChecked(s.ShowTipsAtStartup);
  AllowPreviewBox->setChecked(s.AllowPreviewCopySave);
  QuickSaveBox->setChecked(s.QuickSaveEnabled);
  CRLFLineEndsBox->setChecked(s.CRLFLineEnds);
  // A stored text form outside 0 to 2 shows the first form.
  CropTextFormCombo->setCurrentIndex(s.CropTextForm >= 0 && s.CropTextForm <= 2 ? s.CropTextForm : 0);
  TrimPaddingBox->setValue(s.TrimPadding);
  ShowResultOnStatusBarBox->setChecked(s.ShowResultOnStatusBar);
  PlaySoundBox->setChecked(s.PlaySoundOnSave);
  // An out-of-range naming index leaves the combo on its first entry, where it stood after the
  // items were added.
  if (s.NamingConvention >= 0 && s.NamingConvention < FileNamingCombo->count()) {
    FileNamingCombo->setCurrentIndex(s.NamingConvention);
  }
  FolderEdit->setText(s.AutoSaveFolder.trimmed());
  // The languages the settings name first, in their order (the first is
  // read first), then the others installed; one named but not installed is
  // kept, said so.
  QStringList installed;
  for (const std::string& name : TKestrel::InstalledRecognitionLanguages()) installed << QString::fromStdString(name);
  // A worked case: the settings say "deu+eng" and eng and fra are installed. The list becomes deu
  // (marked not installed), eng, fra, and only deu and eng are ticked. SkipEmptyParts drops empty
  // pieces such as the one in "eng++".
  const QStringList chosen = s.RecognitionLanguages.split(u'+', Qt::SkipEmptyParts);
  QStringList listed = chosen;
  for (const QString& name : installed)
    if (!listed.contains(name)) listed << name;
  for (const QString& name : listed) {
    auto* item = new QListWidgetItem(name, RecognitionLanguagesList);
    item->setData(Qt::UserRole, name);
    //: A recognition language (%1) that the settings name but the system lacks
    if (!installed.contains(name)) item->setText(tr("%1 (not installed)").arg(name));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(chosen.contains(name) ? Qt::Checked : Qt::Unchecked);
  }
  // A stored file type outside the combo's rows falls back to row 1.
  FormatCombo->setCurrentIndex(s.FileType >= 0 && s.FileType < FormatCombo->count() ? s.FileType : 1);
  SoundCombo->addItems(TSoundPlayer::ThemeEventNames());
  // With no sound stored, the first desktop sound is chosen, or none if the desktop names none. A
  // stored sound is looked up as stored; if it is missing, it is appended trimmed and selected.
  if (s.SoundFile.isEmpty()) {
    SoundCombo->setCurrentIndex(SoundCombo->count() > 0 ? 0 : -1);
  } else {
    int found = SoundCombo->findText(s.SoundFile);
    if (found < 0) {
      SoundCombo->addItem(s.SoundFile.trimmed());
      found = SoundCombo->count() - 1;
    }
    SoundCombo->setCurrentIndex(found);
  }
  OnQuickSaveBox();
}

TSaveSettingsDialog::~TSaveSettingsDialog() = default;

// Every Quick Save control follows the box, including the naming label, so while the box is off
// its click cannot change the name length.
void TSaveSettingsDialog::OnQuickSaveBox() {
  const bool on = QuickSaveBox->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{FolderEdit, FolderButton, FileNamingCombo, FormatCombo,
                                                    ShowResultOnStatusBarBox, PlaySoundBox, SoundCombo, SoundFileButton,
                                                    TestSoundButton, FileNamingLabel}) {
    w->setEnabled(on);
  }
}

void TSaveSettingsDialog::OnFolderButton() {
  QString folder = FolderEdit->text().trimmed();
  // A folder that is not an existing directory is cleared, so the chooser does not start there.
  // The edit changes only when the chooser returns true.
  if (!QFileInfo(folder).isDir()) folder.clear();
  if (owner_.Dialogs().ChooseFolder(this, tr("Choose a folder to save selected crop area as image"),
                                    folder)) {
    FolderEdit->setText(folder);
  }
}

void TSaveSettingsDialog::OnSoundFileButton() {
  QString file;
  if (!owner_.Dialogs().OpenFileName(this, tr("Wave File (*.wav);;MIDI File (*.mid)"), file)) return;
  // A chosen file already in the list is selected rather than added a second time.
  int found = SoundCombo->findText(file);
  if (found < 0) {
    SoundCombo->addItem(file);
    found = SoundCombo->count() - 1;
  }
  SoundCombo->setCurrentIndex(found);
}

void TSaveSettingsDialog::OnTestSoundButton() {
  const QString name = SoundCombo->currentText().trimmed();
  // A blank name plays nothing and asks for a choice instead.
  if (name.isEmpty()) {
    owner_.Dialogs().ShowMessage(this, owner_.ProgramName(), tr("Please select a sound alias from the list."));
    return;
  }
  owner_.SoundPlayer().Play(name);
}

// This acts only on the text-naming row. It writes NamingLength straight into the settings, so the
// change (and the raise to 20 below) stands even if the dialog is then cancelled.
void TSaveSettingsDialog::OnFileNamingLabel() {
  if (FileNamingCombo->currentIndex() != kNamingByText) return;
  int& length = owner_.ViewerSettingsToChange().NamingLength;
  if (length < kMinNamingLength) length = kMinNamingLength;
  QString answer = QString::number(length);
  if (!owner_.Dialogs().InputText(this, tr("Set length"), tr("Length of filename: "), answer,
                                  false)) {
    return;
  }
  // An empty answer leaves the length as it was.
  if (answer.isEmpty()) return;
  const int v = DigitsToInt(answer);
  // Any value of 20 or more is kept, and anything lower becomes 20. For example, "7" gives 20 and
  // "35" gives 35.
  length = v > kMinNamingLength - 1 ? v : kMinNamingLength;
}

// OK copies every control into the settings. The ticked languages are joined with '+' in list
// order, so the first ticked one comes first. The window then updates its Quick Save state before
// the dialog closes as accepted.
void TSaveSettingsDialog::OnOk() {
  TViewerSettings& s = owner_.ViewerSettingsToChange();
  s.ShowTipsAtStartup = ShowTipsBox->isChecked();
  s.AllowPreviewCopySave = AllowPreviewBox->isChecked();
  s.QuickSaveEnabled = QuickSaveBox->isChecked();
  s.CRLFLineEnds = CRLFLineEndsBox->isChecked();
  s.CropTextForm = CropTextFormCombo->currentIndex();
  s.TrimPadding = TrimPaddingBox->value();
  s.ShowResultOnStatusBar = ShowResultOnStatusBarBox->isChecked();
  s.PlaySoundOnSave = PlaySoundBox->isChecked();
  s.NamingConvention = FileNamingCombo->currentIndex();
  s.FileType = FormatCombo->currentIndex();
  s.AutoSaveFolder = FolderEdit->text().trimmed();
  s.SoundFile = SoundCombo->currentText().trimmed();
  QStringList languages;
  for (int i = 0; i < RecognitionLanguagesList->count(); ++i)
    if (QListWidgetItem* item = RecognitionLanguagesList->item(i); item->checkState() == Qt::Checked)
      languages << item->data(Qt::UserRole).toString();
  s.RecognitionLanguages = languages.join(u'+');
  owner_.ShowQuickSaveState();
  accept();
}

// Every way of closing passes through done: OK's accept, Cancel's reject, Escape and the window's
// close button.
void TSaveSettingsDialog::done(int result) {
  // Whichever way the dialog closes, a sound it started stops.
  owner_.SoundPlayer().Stop();
  QDialog::done(result);
}
