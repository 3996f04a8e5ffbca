// SPDX-License-Identifier: Apache-2.0
// The viewer's parts for finding and following, each on its own: the
// searcher on its thread, the matches and their stepping, the find bar's
// keys, the outline panel and the link hit-tester.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>

#include "app/FindBar.h"
#include "app/FindResults.h"
#include "app/LinkHitTester.h"
#include "app/OutlinePanel.h"
#include "app/TextSearcher.h"
#include "tests/app/TestPdf.h"

// Lets TKestrelTarget travel in a QVariant, which the spy on targetChosen needs for
// value<TKestrelTarget>().
Q_DECLARE_METATYPE(TKestrelTarget)

class FindTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void searcherReportsPagesFromWhereItBegins();
  void searcherKeepsTheWindowResponsiveAndStopsForANewSearch();
  void searcherSaysWhenTheDocumentCannotBeOpened();
  void resultsStepAndWrap();
  void barKeys_data();
  void barKeys();
  void barTypingAndOptionStartASearch();
  void outlineOpensToCountsAndEmitsTargets();
  void linkUnderAPointAndWhatItDoes();
  void addressesOpenOnlyForWebAndMail_data();
  void addressesOpenOnlyForWebAndMail();
  void openerGetsTheAddressAsOneArgument();

 private:
  QTemporaryDir dir_;
  QString book_;
};

void FindTest::initTestCase() {
  // Registering the list type lets matchesFound carry it across threads and lets the spy's
  // arguments be read back with value<QList<TSearchMatch>>().
  qRegisterMetaType<QList<TSearchMatch>>();
  QVERIFY(dir_.isValid());
  book_ = dir_.filePath("book.pdf");
  // Sixty pages whose texts contain "Page N", as the searches below rely on.
  QVERIFY(TestPdf::Write(book_, TestPdf::Make(60)));
}

void FindTest::searcherReportsPagesFromWhereItBegins() {
  TTextSearcher searcher;
  QSignalSpy found(&searcher, &TTextSearcher::matchesFound);
  QSignalSpy progress(&searcher, &TTextSearcher::progress);
  QSignalSpy finished(&searcher, &TTextSearcher::finished);
  // "Page 5" stands on page 5 and begins "Page 50" .. "Page 59".
  searcher.Start(book_, QString(), QStringLiteral("page 5"), false, 52);
  QVERIFY(finished.wait(60000));
  // finished carries the number of pages with matches: 52 to 59 gives 8, then after wrapping 5, 50
  // and 51 give 3, so 11; "page 5" matches "Page 5" regardless of case.
  QCOMPARE(finished.first().at(0).toInt(), 11);
  QList<int> pages;
  for (const auto& call : found) pages.append(call.at(0).toInt());
  QCOMPARE(pages, (QList<int>{52, 53, 54, 55, 56, 57, 58, 59, 5, 50, 51}));
  // One progress report per page; the last says 60 although the last page searched is 51, so it
  // counts pages done, not a page number.
  QCOMPARE(progress.size(), 60);
  QCOMPARE(progress.last().at(0).toInt(), 60);
  QVERIFY(!searcher.IsRunning());
  // Whole words: "Page 5" alone.
  found.clear();
  finished.clear();
  // With whole words on, "Page 50" and the rest no longer match, and case is still ignored.
  searcher.Start(book_, QString(), QStringLiteral("PAGE 5"), true, 1);
  QVERIFY(finished.wait(60000));
  QCOMPARE(found.size(), 1);
  const auto matches = found.first().at(1).value<QList<TSearchMatch>>();
  QCOMPARE(matches.size(), 1);
  QCOMPARE(matches.first().Page, 5);
  // Inches from the top-left corner: on the page, not empty.
  const QRectF box = matches.first().Box;
  // The box is in inches on an 8.5 x 11 inch page.
  QVERIFY(box.width() > 0.2 && box.height() > 0.05);
  QVERIFY(box.left() >= 0 && box.right() <= 8.5 && box.top() >= 0 && box.bottom() <= 11);
}

void FindTest::searcherKeepsTheWindowResponsiveAndStopsForANewSearch() {
  const QString big = dir_.filePath("big.pdf");
  QVERIFY(TestPdf::Write(big, TestPdf::Make(400)));
  TTextSearcher searcher;
  QSignalSpy found(&searcher, &TTextSearcher::matchesFound);
  QSignalSpy finished(&searcher, &TTextSearcher::finished);
  // Start returns at once: the search runs on its own thread and reports
  // through the event loop, which goes on serving the window meanwhile.
  int ticks = 0;
  QTimer timer;
  connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(0);
  searcher.Start(big, QString(), QStringLiteral("page 400"), true, 1);
  // Running and with nothing found yet right after Start proves Start does not wait for the
  // search.
  QVERIFY(searcher.IsRunning());
  QCOMPARE(found.size(), 0);
  // A new search ends the first: nothing of the first is reported after it.
  searcher.Start(big, QString(), QStringLiteral("page 2"), true, 1);
  QVERIFY(finished.wait(120000));
  // A short wait gives any late report of the first search time to arrive and show up in the
  // counts.
  QTest::qWait(20);
  QVERIFY(ticks > 0);
  QCOMPARE(finished.size(), 1);
  // Only page 2 holds "page 2" as whole words among 400 pages, so one page with matches.
  QCOMPARE(finished.first().at(0).toInt(), 1);
  QCOMPARE(found.size(), 1);
  QCOMPARE(found.first().at(0).toInt(), 2);
  // Stop ends a search without a report.
  finished.clear();
  searcher.Start(big, QString(), QStringLiteral("page"), false, 1);
  searcher.Stop();
  // Any stray finished report after Stop would arrive during this wait.
  QTest::qWait(50);
  QCOMPARE(finished.size(), 0);
  QVERIFY(!searcher.IsRunning());
}

void FindTest::searcherSaysWhenTheDocumentCannotBeOpened() {
  TTextSearcher searcher;
  QSignalSpy failed(&searcher, &TTextSearcher::failed);
  searcher.Start(dir_.filePath("missing.pdf"), QString(), QStringLiteral("x"), false, 1);
  // A file that cannot be opened is reported through failed, after which the searcher is no longer
  // running.
  QVERIFY(failed.wait(10000));
  QVERIFY(!searcher.IsRunning());
}

// A match on a page with a 1 x 0.2 inch box whose x tells matches on the same page apart.
static TSearchMatch At(int page, double x) {
  TSearchMatch m;
  m.Page = page;
  m.Box = QRectF(x, 1, 1, 0.2);
  return m;
}

void FindTest::resultsStepAndWrap() {
  using Step = TFindResults::TStep;
  TFindResults results;
  // Reset(3) starts a search from page 3, so pages 1 and 2 come after the wrap.
  results.Reset(3);
  // Stepping with no matches gives None, whose status text is "No match.".
  QCOMPARE(results.Next(), Step::None);
  QCOMPARE(results.StatusText(Step::None), QStringLiteral("No match."));
  // Reported from page 3 on, then wrapping to page 1.
  results.Add({At(3, 1), At(3, 2)});
  results.Add({At(5, 1)});
  QCOMPARE(results.Next(), Step::Moved);
  QCOMPARE(results.Current()->Page, 3);
  // Page 1 goes in front of pages 3, 3 and 5, so the current match, still page 3 at x=1, becomes
  // number 2 of 4.
  results.Add({At(1, 1)});
  // The page found after the wrap goes first; the current match stays.
  QCOMPARE(results.Current()->Page, 3);
  QCOMPARE(results.CurrentNumber(), 2);
  QCOMPARE(results.Next(), Step::Moved);
  QCOMPARE(results.Current()->Box.x(), 2.0);
  QCOMPARE(results.Next(), Step::Moved);
  QCOMPARE(results.Current()->Page, 5);
  // From page 5, the last of 1, 3, 3, 5, Next wraps to page 1, match 1 of 4.
  QCOMPARE(results.Next(), Step::WrappedToStart);
  QCOMPARE(results.Current()->Page, 1);
  QCOMPARE(results.StatusText(Step::WrappedToStart),
           QStringLiteral("Reached the end of the document, continued from the beginning. Match 1 of 4."));
  // Previous from the first match wraps back to the last, page 5.
  QCOMPARE(results.Previous(), Step::WrappedToEnd);
  QCOMPARE(results.Current()->Page, 5);
  QCOMPARE(results.OnPage(3).size(), 2);
  QCOMPARE(results.Count(), 4);
  // Previous first after a reset: the last match before the first page.
  results.Reset(3);
  results.Add({At(3, 1)});
  results.Add({At(1, 1)});
  QCOMPARE(results.Previous(), Step::Moved);
  QCOMPARE(results.Current()->Page, 1);
}

void FindTest::barKeys_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("signal");
  QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << "next";
  // Keypad Enter comes with KeypadModifier, as a real keypad key press does.
  QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "next";
  QTest::newRow("F3") << int(Qt::Key_F3) << int(Qt::NoModifier) << "next";
  QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "previous";
  QTest::newRow("Shift+F3") << int(Qt::Key_F3) << int(Qt::ShiftModifier) << "previous";
  QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << "closed";
}

void FindTest::barKeys() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QString, signal);
  QWidget window;
  // The bar is a child of a shown window so that isVisible reflects the bar alone after Esc.
  auto* bar = new TFindBar(&window);
  window.show();
  // The bar is opened before the key so that Esc has something to close.
  bar->Open();
  QSignalSpy next(bar, &TFindBar::nextRequested);
  QSignalSpy previous(bar, &TFindBar::previousRequested);
  QSignalSpy closed(bar, &TFindBar::closed);
  QTest::keyClick(bar->Field(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(next.size(), signal == "next" ? 1 : 0);
  QCOMPARE(previous.size(), signal == "previous" ? 1 : 0);
  QCOMPARE(closed.size(), signal == "closed" ? 1 : 0);
  // Only Esc hides the bar; the other keys leave it open.
  QCOMPARE(bar->isVisible(), signal != "closed");
}

void FindTest::barTypingAndOptionStartASearch() {
  TFindBar bar;
  bar.show();
  QSignalSpy changed(&bar, &TFindBar::searchChanged);
  QSignalSpy crop(&bar, &TFindBar::cropToMatchRequested);
  QTest::keyClicks(bar.Field(), QStringLiteral("ab"));
  // Each typed character emits searchChanged, so two characters give two reports, carrying the
  // text and the whole-words flag.
  QCOMPARE(changed.size(), 2);
  QCOMPARE(changed.last().at(0).toString(), QStringLiteral("ab"));
  QCOMPARE(changed.last().at(1).toBool(), false);
  bar.findChild<QCheckBox*>(QStringLiteral("FindWholeWords"))->setChecked(true);
  // Checking the whole-words box emits searchChanged again, now with the flag set.
  QCOMPARE(changed.last().at(1).toBool(), true);
  auto* cropButton = bar.findChild<QToolButton*>(QStringLiteral("CropToMatch"));
  // The crop button stays disabled until SetCanCrop(true).
  QVERIFY(!cropButton->isEnabled());
  bar.SetCanCrop(true);
  cropButton->click();
  QCOMPARE(crop.size(), 1);
  bar.SetStatus(QStringLiteral("Match 1 of 2."));
  QCOMPARE(bar.Status(), QStringLiteral("Match 1 of 2."));
}

static TKestrelOutlineItem Item(int depth, const char16_t* title, int count, bool children, int page) {
  TKestrelOutlineItem item;
  item.Depth = depth;
  item.Title = title;
  item.Count = count;
  item.HasChildren = children;
  // A page above 0 gives a page target; otherwise the item has no target.
  item.Target.Kind = page > 0 ? TKestrelTarget::kPage : TKestrelTarget::kNone;
  item.Target.Page = page;
  return item;
}

void FindTest::outlineOpensToCountsAndEmitsTargets() {
  TOutlinePanel panel;
  QVERIFY(panel.IsEmpty());
  panel.SetItems({Item(0, u"One", 2, true, 1), Item(1, u"One.A", -1, true, 2), Item(2, u"One.A.i", 0, false, 3),
                  Item(1, u"One.B\nline", 0, false, 4), Item(0, u"Two", 0, false, 0),
                  // A depth that skips a level hangs under the last item.
                  Item(2, u"Deep", 0, false, 5)});
  QVERIFY(!panel.IsEmpty());
  QTreeWidget* tree = panel.Tree();
  QCOMPARE(tree->topLevelItemCount(), 2);
  QTreeWidgetItem* one = tree->topLevelItem(0);
  QCOMPARE(one->childCount(), 2);
  // "One", with a count of 2, starts expanded, while "One.A", with -1, starts collapsed.
  QVERIFY(one->isExpanded());
  QVERIFY(!one->child(0)->isExpanded());
  // The newline in a title is shown as a space.
  QCOMPARE(one->child(1)->text(0), QStringLiteral("One.B line"));
  QCOMPARE(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("Deep"));
  panel.show();
  QSignalSpy chosen(&panel, &TOutlinePanel::targetChosen);
  // Clicking the middle of the "One.B" row emits its target, page 4.
  const QRect where = tree->visualItemRect(one->child(1));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, where.center());
  QCOMPARE(chosen.size(), 1);
  QCOMPARE(chosen.first().at(0).value<TKestrelTarget>().Page, 4);
  // Empty items clear the tree and make the panel empty again.
  panel.SetItems({});
  QVERIFY(panel.IsEmpty());
  QCOMPARE(tree->topLevelItemCount(), 0);
}

static TKestrelLink Link(double x, double y, TKestrelTarget::TKind kind, const char16_t* text, int page = 0) {
  TKestrelLink link;
  // Each link's box is 1 x 0.5 inches from its corner at x, y.
  link.Box = {x, y, 1, 0.5};
  link.Target.Kind = kind;
  link.Target.Text = text;
  link.Target.Page = page;
  return link;
}

void FindTest::linkUnderAPointAndWhatItDoes() {
  TLinkHitTester links;
  links.SetLinks(3, {Link(1, 1, TKestrelTarget::kPage, u"", 7), Link(1.5, 1.2, TKestrelTarget::kUri, u"https://example.org"),
                     Link(4, 4, TKestrelTarget::kUri, u"file:///bin/sh"), Link(5, 5, TKestrelTarget::kLaunch, u"run.sh"),
                     Link(6, 6, TKestrelTarget::kOtherFile, u"other.pdf", 2),
                     Link(7, 7, TKestrelTarget::kOtherAction, u"JavaScript")});
  QCOMPARE(links.Page(), 3);
  QVERIFY(links.LinkAt(QPointF(0.5, 0.5)) == nullptr);
  // (1.2, 1.1) lies only in the first box; the second begins at x = 1.5.
  QCOMPARE(links.LinkAt(QPointF(1.2, 1.1))->Target.Page, 7);
  // Where two overlap, the one drawn last is on top.
  QCOMPARE(links.LinkAt(QPointF(1.8, 1.3))->Target.Kind, TKestrelTarget::kUri);
  using A = TLinkHitTester::TAction;
  const std::vector<std::pair<A, QString>> want = {
      {A::GoToPage, QStringLiteral("Go to page 7")},
      {A::OpenAddress, QStringLiteral("https://example.org")},
      {A::ShowOnly, QStringLiteral("file:///bin/sh")},
      {A::ShowOnly, QStringLiteral("Link to a file, not opened: run.sh")},
      {A::ShowOnly, QStringLiteral("Link to page 2 of another file: other.pdf")},
      {A::ShowOnly, QStringLiteral("Link action not followed: JavaScript")},
  };
  // Links() keeps the order given to SetLinks, so index i pairs with want[i].
  for (size_t i = 0; i < want.size(); ++i) {
    QCOMPARE(TLinkHitTester::ActionFor(links.Links()[i]), want[i].first);
    QCOMPARE(TLinkHitTester::StatusText(links.Links()[i]), want[i].second);
  }
}

void FindTest::addressesOpenOnlyForWebAndMail_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("openable");
  QTest::newRow("https") << "https://example.org/a?b=c" << true;
  // The scheme is matched regardless of case, and ftp opens as well as web and mail addresses.
  QTest::newRow("http") << "HTTP://example.org" << true;
  QTest::newRow("mail") << "mailto:someone@example.org" << true;
  QTest::newRow("ftp") << "ftp://example.org/file" << true;
  QTest::newRow("local file") << "file:///etc/passwd" << false;
  QTest::newRow("no scheme") << "example.org" << false;
  QTest::newRow("option") << "--help" << false;
  QTest::newRow("script") << "javascript:alert(1)" << false;
  QTest::newRow("desktop entry") << "/usr/share/applications/x.desktop" << false;
  // A web scheme without a host is not enough.
  QTest::newRow("web without host") << "https://" << false;
  QTest::newRow("empty") << "" << false;
}

void FindTest::addressesOpenOnlyForWebAndMail() {
  QFETCH(QString, address);
  QFETCH(bool, openable);
  QCOMPARE(TLinkHitTester::IsOpenableAddress(address), openable);
}

void FindTest::openerGetsTheAddressAsOneArgument() {
  // A stand-in opener writes its arguments, one a line.
  const QString opener = dir_.filePath("opener.sh"), out = dir_.filePath("opened.txt");
  QFile script(opener);
  QVERIFY(script.open(QIODevice::WriteOnly));
  // The script writes each argument it receives on a line of its own into the output file.
  script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n").arg(out).toUtf8());
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  TLinkHitTester links;
  // The opener is replaced so that what the program receives can be read back.
  links.OpenerProgram = opener;
  // A file: address is refused and OpenAddress returns false.
  QVERIFY(!links.OpenAddress(QStringLiteral("file:///bin/sh")));
  // Shell syntax in an address is no more than text in its one argument;
  // the address goes out encoded.
  const QString address = QStringLiteral("https://example.org/a b;$(touch x)&c='d'|e");
  QVERIFY(links.OpenAddress(address));
  // The opener runs as a separate process, so the test waits up to 10 seconds for its output.
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out) && QFile(out).size() > 0, 10000);
  QFile result(out);
  QVERIFY(result.open(QIODevice::ReadOnly));
  // A single line means a single argument; the space becomes %20 and | becomes %7C, while the
  // other characters stay as written.
  QCOMPARE(QString::fromUtf8(result.readAll()),
           QStringLiteral("https://example.org/a%20b;$(touch%20x)&c='d'%7Ce\n"));
}

QTEST_MAIN(FindTest)
#include "test_app_find.moc"
