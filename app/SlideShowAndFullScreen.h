// SPDX-License-Identifier: Apache-2.0
// Full screen and the slide show. Full screen puts the window over the whole
// screen without its frame; the slide show makes it a borderless presentation
// of the page with its number above and the toolbar below, and gives it the
// keys that move through the pages. This controller keeps what both must put
// back (the window's place, state, bars and fit mode as they were) and
// reaches the window's own steps (its menu bar, page area and panels) through
// TSlideShowHost.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>

#include "app/ViewZoom.h"

class QMainWindow;
class TOpenDocument;
class TZoomAndLayout;
struct TViewerSettings;
struct TWindowWidgets;

// What the slide show needs of the window it presents.
class TSlideShowHost {
 public:
  // File > Open's dialog, for a show started with no document open.
  virtual void OpenFromDialog() = 0;
  // The page turns of the show's keys.
  virtual void FirstPage() = 0;
  virtual void PreviousPage() = 0;
  virtual void NextPage() = 0;
  virtual void LastPage() = 0;
  // The page number text above the page ("Page 2 of 10").
  virtual QString PageText() const = 0;
  // The size of the page's picture as shown.
  virtual QSize ShownPictureSize() const = 0;
  // The show begins: the page scroll bar goes, and the find bar, the outline
  // and the thumbnails are hidden.
  virtual void DestroyPageScrollBar() = 0;
  virtual void HideSidePanels() = 0;
  // The menu bar: destroyed (as Window > Menu Bar does), whether it is, and
  // built again with its items' ticks and shortcuts.
  virtual void DestroyMenuBar() = 0;
  virtual bool MenuBarDestroyed() const = 0;
  virtual void RebuildMenuBar() = 0;
  // The show ends: the page area built again round the page view, with its
  // scroll bars, layout and panels as the open document wants them.
  virtual void RebuildPageArea() = 0;

 protected:
  ~TSlideShowHost() = default;
};

class TSlideShowAndFullScreen : public QObject {
  Q_OBJECT
 public:
  TSlideShowAndFullScreen(QMainWindow& window, TSlideShowHost& host, const TWindowWidgets& widgets,
                          TViewerSettings& settings, TZoomAndLayout& zoomLayout, TOpenDocument& document);
  ~TSlideShowAndFullScreen() override;

  // View > Full Screen (F11): the window over the whole screen, without its
  // frame, the bars as they are; again, F11 or Esc put the window back as it
  // was (maximised or not). The item is ticked while it is on. Nothing
  // during the slide show, which has a presentation of its own.
  void FullScreen();
  // Back from full screen; false when the window was not in it.
  bool LeaveFullScreen();
  // The full screen item ticked as the window is (the window manager may
  // end full screen by its own keys).
  void SyncFullScreenItem();

  // Tools > Slide Show: the window becomes a borderless presentation of the
  // page with its number above and the toolbar below. Esc leaves it for the
  // window as it was, at the page shown (with EscEndsSlideShowProgram, Esc
  // closes the window instead); the toolbar's Exit closes the window.
  void SlideShow();
  // Back from the presentation: the menu bar (unless the user had destroyed
  // it), the page area, the bars, the frame, the window's place and the fit
  // mode as before the show, at the page the show was on.
  void EndSlideShow();
  bool InSlideShow() const { return active_; }
  // The presentation's layout: the label centred at the top, the page at its
  // natural width centred under the toolbar's height, the toolbar centred
  // below the page.
  void PlaceSlideShow();
  // The slide show's keys (Space, Enter, Backspace, Home, End, Esc); false
  // for any other key or outside the show.
  bool SlideShowKey(int key);

  // The fit mode as it stood when the show began (the one a document's
  // place keeps while the show runs).
  TFitMode FitModeBeforeShow() const { return keptFitMode_; }
  // The window closes: the settings it keeps for the next start take the
  // window's place, bars and Maximize ticks as they were before the show
  // and before full screen.
  void KeepWindowForNextStart();

 protected:
  // The show's keys, whatever has the focus in the window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMainWindow& window_;
  TSlideShowHost& host_;
  const TWindowWidgets& widgets_;
  TViewerSettings& settings_;
  TZoomAndLayout& zoomLayout_;
  TOpenDocument& document_;

  bool active_ = false;
  // The Window menu's bar and Maximize ticks as they stood when the slide
  // show began: the show hides and destroys these, and the user did not.
  struct TKeptWindowOptions {
    bool toolBar = true, statusBar = true, maximizeMain = false, maximizePreview = false;
  } keptOptions_;
  // The window's place and size as they stood when the slide show began.
  QByteArray keptGeometry_;
  // The fit mode, the window's state and whether the user had destroyed the
  // menu bar, when the slide show began.
  TFitMode keptFitMode_ = TFitMode::FitPage;
  Qt::WindowStates keptWindowState_;
  bool keptMenuDestroyed_ = false;
  // The window's state and place before full screen, to go back to and to
  // be kept when the window closes.
  Qt::WindowStates stateBeforeFullScreen_;
  QByteArray geometryBeforeFullScreen_;
};
