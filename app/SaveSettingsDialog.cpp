#include "app/SaveSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/SoundPlayer.h"
#include "app/MainWindow.h"
#include "app/ViewerSettings.h"

namespace {

const char* const kNamingEntries[] = {"Sequence number",
                                      "Crop area coordinates",
                                      "Text content in crop area",
                                      "PDF page number followed by sequence number",
                                      "Date and time",
                                      "PDF page number followed by date and time"};
constexpr int kNamingByText = 2;
constexpr int kMinNamingLength = 20;

// A label that answers a click.
class TClickLabel : public QLabel {
 public:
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

TSettingsForm::TSettingsForm(TForm1& owner) : QDialog(&owner), owner_(owner) {
  setWindowTitle(QStringLiteral("General Settings"));
  auto* layout = new QVBoxLayout(this);
  cbShowTips = new QCheckBox(QStringLiteral("Show Tips of the Day on program startup"), this);
  cbAllowPreview =
      new QCheckBox(QStringLiteral("Allow copying and saving enlarged or shrinked image in preview window"), this);
  QString autoSave = QStringLiteral("Enable Quick Save (bypassing save-as dialog when Ctrl+S is triggered)");
  const QString saveKey = owner_.SaveAs1 ? owner_.SaveAs1->shortcut().toString(QKeySequence::PortableText) : QString();
  autoSave.replace(QStringLiteral("Ctrl+S"), saveKey, Qt::CaseInsensitive);
  cbAutoSave = new QCheckBox(autoSave, this);
  for (QCheckBox* box : {cbShowTips, cbAllowPreview, cbAutoSave}) layout->addWidget(box);

  QuickSaveGroup = new QGroupBox(QStringLiteral("Quick Save Settings"), this);
  auto* grid = new QGridLayout(QuickSaveGroup);
  edtFolder = new QLineEdit(QuickSaveGroup);
  btnFolder = new QPushButton(QStringLiteral("..."), QuickSaveGroup);
  grid->addWidget(new QLabel(QStringLiteral("Output folder"), QuickSaveGroup), 0, 0);
  grid->addWidget(edtFolder, 0, 1);
  grid->addWidget(btnFolder, 0, 2);
  lblFileNaming = new TClickLabel(QStringLiteral("File naming using"), QuickSaveGroup, [this] { lblFileNamingClick(); });
  cmbFileNaming = new QComboBox(QuickSaveGroup);
  for (const char* entry : kNamingEntries) cmbFileNaming->addItem(QString::fromLatin1(entry));
  grid->addWidget(lblFileNaming, 1, 0);
  grid->addWidget(cmbFileNaming, 1, 1, 1, 2);
  cmbFormat = new QComboBox(QuickSaveGroup);
  for (const TFileTypeFilter& f : kFileTypeFilters) cmbFormat->addItem(QString::fromLatin1(f.description));
  grid->addWidget(new QLabel(QStringLiteral("File type"), QuickSaveGroup), 2, 0);
  grid->addWidget(cmbFormat, 2, 1, 1, 2);
  cbShowResultOnStatusBar = new QCheckBox(QStringLiteral("Show result on status bar when Save operation completes"), QuickSaveGroup);
  cbPlaySound = new QCheckBox(QStringLiteral("Play a sound when Save operation completes"), QuickSaveGroup);
  grid->addWidget(cbShowResultOnStatusBar, 3, 0, 1, 3);
  grid->addWidget(cbPlaySound, 4, 0, 1, 3);
  cmbSound = new QComboBox(QuickSaveGroup);
  cmbSound->setEditable(true);
  cmbSound->setInsertPolicy(QComboBox::NoInsert);
  btnSoundFile = new QPushButton(QStringLiteral("..."), QuickSaveGroup);
  btnTestSound = new QPushButton(QStringLiteral("Test Sound"), QuickSaveGroup);
  grid->addWidget(cmbSound, 5, 0, 1, 2);
  grid->addWidget(btnSoundFile, 5, 2);
  grid->addWidget(btnTestSound, 6, 2);
  layout->addWidget(QuickSaveGroup);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnOK->setDefault(true);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  connect(cbAutoSave, &QCheckBox::clicked, this, &TSettingsForm::cbAutoSaveClick);
  connect(btnFolder, &QPushButton::clicked, this, &TSettingsForm::btnFolderClick);
  connect(btnSoundFile, &QPushButton::clicked, this, &TSettingsForm::btnSoundFileClick);
  connect(btnTestSound, &QPushButton::clicked, this, &TSettingsForm::btnTestSoundClick);
  connect(btnOK, &QPushButton::clicked, this, &TSettingsForm::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TSettingsForm::reject);

  const TViewerSettings& s = owner_.Settings;
  cbShowTips->setChecked(s.ShowTipsAtStartup);
  cbAllowPreview->setChecked(s.AllowPreviewCopySave);
  cbAutoSave->setChecked(s.QuickSaveEnabled);
  cbShowResultOnStatusBar->setChecked(s.ShowResultOnStatusBar);
  cbPlaySound->setChecked(s.PlaySoundOnSave);
  if (s.NamingConvention >= 0 && s.NamingConvention < cmbFileNaming->count()) {
    cmbFileNaming->setCurrentIndex(s.NamingConvention);
  }
  edtFolder->setText(s.AutoSaveFolder.trimmed());
  cmbFormat->setCurrentIndex(s.FileType >= 0 && s.FileType < cmbFormat->count() ? s.FileType : 1);
  cmbSound->addItems(TSoundPlayer::ThemeEventNames());
  if (s.SoundFile.isEmpty()) {
    cmbSound->setCurrentIndex(cmbSound->count() > 0 ? 0 : -1);
  } else {
    int found = cmbSound->findText(s.SoundFile);
    if (found < 0) {
      cmbSound->addItem(s.SoundFile.trimmed());
      found = cmbSound->count() - 1;
    }
    cmbSound->setCurrentIndex(found);
  }
  cbAutoSaveClick();
}

TSettingsForm::~TSettingsForm() = default;

void TSettingsForm::cbAutoSaveClick() {
  const bool on = cbAutoSave->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{edtFolder, btnFolder, cmbFileNaming, cmbFormat,
                                                    cbShowResultOnStatusBar, cbPlaySound, cmbSound, btnSoundFile,
                                                    btnTestSound, lblFileNaming}) {
    w->setEnabled(on);
  }
}

void TSettingsForm::btnFolderClick() {
  QString folder = edtFolder->text().trimmed();
  if (!QFileInfo(folder).isDir()) folder.clear();
  if (owner_.Dialogs().ChooseFolder(this, QStringLiteral("Choose a folder to save selected crop area as image"),
                                    folder)) {
    edtFolder->setText(folder);
  }
}

void TSettingsForm::btnSoundFileClick() {
  QString file;
  if (!owner_.Dialogs().OpenFileName(this, QStringLiteral("Wave File (*.wav);;MIDI File (*.mid)"), file)) return;
  int found = cmbSound->findText(file);
  if (found < 0) {
    cmbSound->addItem(file);
    found = cmbSound->count() - 1;
  }
  cmbSound->setCurrentIndex(found);
}

void TSettingsForm::btnTestSoundClick() {
  const QString name = cmbSound->currentText().trimmed();
  if (name.isEmpty()) {
    owner_.Dialogs().ShowMessage(this, owner_.ProductName, QStringLiteral("Please select a sound alias from the list."));
    return;
  }
  owner_.Sound->Play(name);
}

void TSettingsForm::lblFileNamingClick() {
  if (cmbFileNaming->currentIndex() != kNamingByText) return;
  int& length = owner_.Settings.NamingLength;
  if (length < kMinNamingLength) length = kMinNamingLength;
  QString answer = QString::number(length);
  if (!owner_.Dialogs().InputText(this, QStringLiteral("Set length"), QStringLiteral("Length of filename: "), answer,
                                  false)) {
    return;
  }
  if (answer.isEmpty()) return;
  const int v = DigitsToInt(answer);
  length = v > kMinNamingLength - 1 ? v : kMinNamingLength;
}

void TSettingsForm::btnOKClick() {
  TViewerSettings& s = owner_.Settings;
  s.ShowTipsAtStartup = cbShowTips->isChecked();
  s.AllowPreviewCopySave = cbAllowPreview->isChecked();
  s.QuickSaveEnabled = cbAutoSave->isChecked();
  s.ShowResultOnStatusBar = cbShowResultOnStatusBar->isChecked();
  s.PlaySoundOnSave = cbPlaySound->isChecked();
  s.NamingConvention = cmbFileNaming->currentIndex();
  s.FileType = cmbFormat->currentIndex();
  s.AutoSaveFolder = edtFolder->text().trimmed();
  s.SoundFile = cmbSound->currentText().trimmed();
  owner_.ShowQuickSaveState();
  accept();
}

void TSettingsForm::done(int result) {
  // Whichever way the dialog closes, a sound it started stops.
  owner_.Sound->Stop();
  QDialog::done(result);
}
