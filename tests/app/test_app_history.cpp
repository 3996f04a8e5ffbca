// SPDX-License-Identifier: Apache-2.0
// Back and forward: the history's own rules, and in the window the jumps that
// note a place (a link, the page box, Home / End, a find result) and the keys,
// menu items and mouse buttons that walk back and forward.
#include <QAction>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/NavigationHistory.h"
#include "api/Kestrel.h"
#include "tests/app/TestPdf.h"
#include "tests/app/WindowFixture.h"

class HistoryTest : public TWindowFixture {
  Q_OBJECT
 private slots:
  void init();
  void historyRules();
  void altLeftReturnsToThePageALinkWasFollowedFrom();
  void jumpsThatNoteThePlace_data();
  void jumpsThatNoteThePlace();

 private:
  QTemporaryDir dir_;
  QString five_;
};

void HistoryTest::init() {
  QVERIFY(dir_.isValid());
  five_ = dir_.filePath("five.pdf");
  QVERIFY(TestPdf::Write(five_, TestPdf::Make(5)));
  QFile::remove(SettingsFile());
}

void HistoryTest::historyRules() {
  using P = TNavigationHistory::TPlace;
  TNavigationHistory history;
  QVERIFY(!history.Back({1, {}}));
  history.NoteJumpFrom({1, {0, -10}});
  history.NoteJumpFrom({4, {}});
  QCOMPARE(history.Back({7, {}}), std::optional<P>(P{4, {}}));
  QCOMPARE(history.Back({4, {}}), std::optional<P>(P{1, {0, -10}}));
  QVERIFY(!history.Back({1, {}}));
  QCOMPARE(history.Forward({1, {}}), std::optional<P>(P{4, {}}));
  QVERIFY(history.CanGoForward());
  // A new jump drops the places ahead.
  history.NoteJumpFrom({4, {}});
  QVERIFY(!history.CanGoForward());
  QVERIFY(!history.Forward({2, {}}));
  // The same place twice in a row is kept once; the oldest go beyond the depth.
  TNavigationHistory deep;
  for (int i = 0; i < TNavigationHistory::kDepth + 5; ++i) {
    deep.NoteJumpFrom({i + 1, {}});
    deep.NoteJumpFrom({i + 1, {}});
  }
  int steps = 0;
  P here{0, {}};
  while (const std::optional<P> place = deep.Back(here)) {
    here = *place;
    ++steps;
  }
  QCOMPARE(steps, TNavigationHistory::kDepth);
  QCOMPARE(here.Page, 6);
}

void HistoryTest::altLeftReturnsToThePageALinkWasFollowedFrom() {
  auto w = MakeWindow({five_});
  w->NextPage();
  QCOMPARE(w->Document().CurrentPage(), 2);
  QVERIFY(!w->Widgets().backItem_->isEnabled());
  TKestrelTarget link;
  link.Kind = TKestrelTarget::kPage;
  link.Page = 4;
  w->Navigation().FollowTarget(link);
  QCOMPARE(w->Document().CurrentPage(), 4);
  QVERIFY(w->Widgets().backItem_->isEnabled());
  QTest::keyClick(w.get(), Qt::Key_Left, Qt::AltModifier);
  QCOMPARE(w->Document().CurrentPage(), 2);
  QCOMPARE(w->Widgets().PageNumberBox->text(), QStringLiteral("2"));
  QVERIFY(w->Widgets().forwardItem_->isEnabled());
  QTest::keyClick(w.get(), Qt::Key_Right, Qt::AltModifier);
  QCOMPARE(w->Document().CurrentPage(), 4);
  // The mouse's back and forward buttons over the page.
  QTest::mouseClick(w->PageViewWidget(), Qt::BackButton);
  QCOMPARE(w->Document().CurrentPage(), 2);
  QTest::mouseClick(w->PageViewWidget(), Qt::ForwardButton);
  QCOMPARE(w->Document().CurrentPage(), 4);
  // Back, then a new jump (the page box): forward has nowhere to go.
  w->Widgets().backItem_->trigger();
  QCOMPARE(w->Document().CurrentPage(), 2);
  w->Widgets().PageNumberBox->setText(QStringLiteral("5"));
  w->OnPageNumberEntered();
  QCOMPARE(w->Document().CurrentPage(), 5);
  QVERIFY(!w->Widgets().forwardItem_->isEnabled());
  QTest::keyClick(w.get(), Qt::Key_Right, Qt::AltModifier);
  QCOMPARE(w->Document().CurrentPage(), 5);
  QTest::keyClick(w.get(), Qt::Key_Left, Qt::AltModifier);
  QCOMPARE(w->Document().CurrentPage(), 2);
  // A new document starts with no history.
  w->Document().SetFileToOpen(five_);
  w->Open(false);
  QVERIFY(!w->Widgets().backItem_->isEnabled());
  QVERIFY(!w->Widgets().forwardItem_->isEnabled());
}

void HistoryTest::jumpsThatNoteThePlace_data() {
  QTest::addColumn<QString>("jump");
  QTest::addColumn<int>("to");
  QTest::newRow("End") << "End" << 5;
  QTest::newRow("Home") << "Home" << 1;
  QTest::newRow("page box") << "box" << 4;
  QTest::newRow("Space pages without noting") << "Space" << 4;
}

void HistoryTest::jumpsThatNoteThePlace() {
  QFETCH(QString, jump);
  QFETCH(int, to);
  auto w = MakeWindow({five_});
  w->NextPage();
  w->NextPage();
  QCOMPARE(w->Document().CurrentPage(), 3);
  if (jump == QStringLiteral("End")) QTest::keyClick(w.get(), Qt::Key_End);
  if (jump == QStringLiteral("Home")) QTest::keyClick(w.get(), Qt::Key_Home);
  if (jump == QStringLiteral("Space")) QTest::keyClick(w.get(), Qt::Key_Space);
  if (jump == QStringLiteral("box")) {
    w->Widgets().PageNumberBox->setText(QString::number(to));
    w->OnPageNumberEntered();
  }
  QCOMPARE(w->Document().CurrentPage(), to);
  QTest::keyClick(w.get(), Qt::Key_Left, Qt::AltModifier);
  QCOMPARE(w->Document().CurrentPage(), jump == QStringLiteral("Space") ? 4 : 3);
}

QTEST_MAIN(HistoryTest)
#include "test_app_history.moc"
