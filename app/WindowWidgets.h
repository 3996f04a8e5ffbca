// SPDX-License-Identifier: Apache-2.0
// The main window's widgets, menu items, buttons and timers in one place:
// what the window builds in its Build* steps, what the commands enable, tick
// and caption, and what tests look at through the window's Widgets().
// Pointers held by QPointer go with the menu bar when it is destroyed (or, for
// the page area, when the slide show starts) and read null then.
#pragma once

#include <QList>
#include <QPointer>
#include <array>

class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QTimer;
class QToolBar;
class TGradientBackground;
class TPageArea;
class TPageLayoutView;
class TPageView;
class TThumbnailPanel;

struct TWindowWidgets {
  // File > Reload, the Recent Files submenu and Edit > Find.
  QPointer<QAction> ReloadItem;
  QPointer<QMenu> RecentFilesMenu;
  QPointer<QAction> FindItem;
  // The pages as one scrolled strip (every layout but Single Page).
  QPointer<TPageLayoutView> LayoutView;
  // View > Page Layout: the item of a layout (0 to 3) and "first page alone".
  QPointer<QAction> PageLayoutItems[4];
  QPointer<QAction> FirstPageAloneItem;
  // The View menu's item that shows the outline panel.
  QPointer<QAction> OutlineItem;
  // The thumbnails panel at the side of the page, its dock and View > Thumbnails.
  QDockWidget* ThumbnailsDock = nullptr;
  TThumbnailPanel* Thumbnails = nullptr;
  QPointer<QAction> ThumbnailsItem;
  // The page area goes for good when the slide show starts; the page view in it.
  QPointer<TPageArea> PageArea;
  TPageView* PageView = nullptr;
  QToolBar* MainToolBar = nullptr;
  QAction* CropButton = nullptr;  // the crop button
  // The crop tool's menu item, checked with the button; its shortcut is the
  // user's (CropToolKey).
  QPointer<QAction> CropToolItem;
  // "Trim to ink" in the Copy menu (its shortcut the user's TrimToInkKey).
  QPointer<QAction> TrimToInkItem;
  // The page number box on the toolbar.
  QLineEdit* PageNumberBox = nullptr;
  // The page view's keys: an action each, window wide.
  QList<QAction*> ViewKeys;
  // Redraws the crop selection's outline (the marching ants) while it runs.
  QTimer* SelectionTimer = nullptr;
  // The page's context menu and its copy items.
  QMenu* PageMenu = nullptr;
  QAction *PageMenuCopyAsText = nullptr, *PageMenuCopyAsImage = nullptr, *PageMenuCopyAsImageAndAdjust = nullptr;
  // The crop area's text forms, CropTextForm 0 to 2, one of them ticked.
  QAction* PageMenuTextForms[3] = {};
  // "Trim to ink" in the page's context menu.
  QAction* PageMenuTrimToInk = nullptr;
  // Menu items; they go with the menu bar when it is destroyed (null then).
  QPointer<QAction> CopyAsTextItem, CopyAsImageItem, CopyAsImageAndAdjustItem, SaveAsItem, SendAsEmailItem, SendToWordItem,
      SendToExcelItem, SendToPowerPointItem, SendToVisioItem, SendToPublisherItem, SendToPhotoshopItem, SendToIllustratorItem, SendToCorelItem;
  // The toolbar's send buttons, in the order of SendTo::kTargets.
  std::array<QPointer<QAction>, 8> sendButtons_;
  QPointer<QAction> SaveDocumentAsItem;
  // File > Save crop area of pages..., and the same in the page's context menu.
  QPointer<QAction> SaveCropAreaOfPagesItem;
  QAction* PageMenuSaveCropAreaOfPages = nullptr;
  // The File menu's Save As that asks for a name while Quick Save is on (hidden otherwise).
  QPointer<QAction> saveAsAskingItem_;
  // The toolbar's Save and e-mail buttons, and their image indexes.
  QAction *saveButton_ = nullptr, *emailButton_ = nullptr;
  int saveButtonImage_ = 11, emailButtonImage_ = 33;
  // The background the page area lies on.
  TGradientBackground* Background = nullptr;
  // The status bar's panels 0 to 2.
  QLabel* StatusPanel[3] = {};
  // The scroll bar through the pages beside the page (null when not shown).
  QPointer<QScrollBar> PageScrollBar;
  // The page area's own vertical scroll bar, shown for one-page documents: it
  // moves the page up and down inside the area.
  QPointer<QScrollBar> BoxScrollBar;
  // The one-page view's horizontal scroll bar.
  QPointer<QScrollBar> acrossScrollBar_;
  // The toolbar's open button.
  QAction* OpenButton = nullptr;
  // Menu items; they go with the menu bar when it is destroyed.
  QPointer<QAction> ToolBarItem, StatusBarItem, MaximizeMainItem, MaximizePreviewItem,
      SilentModeItem, NextPageItem, PreviousPageItem, FullScreenItem, SlideShowItem;
  // The Window menu's Menu Bar item.
  QPointer<QAction> menuBarItem_;
  // Full screen's command: window wide, so that F11 outlives a destroyed menu
  // bar (in the View menu while there is one).
  QAction* fullScreenAction_ = nullptr;
  // The Back and Forward menu items.
  QPointer<QAction> backItem_, forwardItem_;
  // Esc while a text recognition runs.
  QAction* cancelRecognitionKey_ = nullptr;
  // Shows the tip of the day a moment after the start.
  QTimer* tipTimer_ = nullptr;
  // The page number during the slide show; visible exactly while it runs.
  QLabel* slideShowLabel_ = nullptr;

  // The page menu's text form item of form 0 to 2; null for another.
  QAction* PageMenuTextFormItem(int form) const { return form >= 0 && form < 3 ? PageMenuTextForms[form] : nullptr; }
};

// The Send menu's items, in the order of SendTo::kTargets: the one list that
// building the menu and finding a target's item both go by.
inline constexpr QPointer<QAction> TWindowWidgets::*kSendTargetItems[] = {
    &TWindowWidgets::SendToWordItem,      &TWindowWidgets::SendToExcelItem,     &TWindowWidgets::SendToPowerPointItem,
    &TWindowWidgets::SendToVisioItem,     &TWindowWidgets::SendToPublisherItem, &TWindowWidgets::SendToPhotoshopItem,
    &TWindowWidgets::SendToIllustratorItem, &TWindowWidgets::SendToCorelItem};
