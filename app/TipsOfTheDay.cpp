// SPDX-License-Identifier: Apache-2.0
#include "app/TipsOfTheDay.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace TipsOfTheDay {

namespace {
// Builds the table once, on the first call, as a function-local static. Each entry holds a title,
// the frame's bottom edge in canvas pixels, and its lines, each with its top y and whether a
// shortcut text is appended. QT_TRANSLATE_NOOP only marks the texts for extraction and leaves the
// English sources in place, so the translation happens in DrawTip at draw time. The table has
// thirty entries, matching kTipCount. Line y values step by 30 from 170, and a skipped step leaves
// a blank line.
const std::vector<TTip>& Table() {
  static const std::vector<TTip> tips = {
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to open a PDF document for velomiring?"), 360, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Click File->Open... to open a PDF file"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Click the Velomira icon (scissors)"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Hold down your left mouse button, and draw a rectangle area"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Make sure that the crop area is drawn from its top-left corner"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "    to bottom-right corner."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to copy all text content from a PDF document?"), 360, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Open your PDF file"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Go to the page with your desired content"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Click the Velomira icon to draw a rectangle area"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "    to include your desired text"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Ctrl+C to copy text in the area to clipboard"), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to crop a picture, photo, or graphics from a PDF page?"), 360, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Open your PDF file"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Navigate to your desired graphics or image"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Click the Velomira icon to draw a rectangle area"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "    to include the graphical content"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Ctrl+X to copy the area as image to clipboard"), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to crop out my desired photo and adjust its size?"), 480, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Open your PDF file"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Go to your desired photo, chart or other graphical element"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Click the Velomira icon to draw a rectangle area"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "    to include your desired photo"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Ctrl+I"), false}, {320, QT_TRANSLATE_NOOP("TipsOfTheDay", "5) A preview window appears, you can enlarge or reduce the"), false}, {350, QT_TRANSLATE_NOOP("TipsOfTheDay", "    photo by height, width, DPI, or zoom ratio"), false}, {380, QT_TRANSLATE_NOOP("TipsOfTheDay", "6) Right-click on the preview area, and you can now copy the"), false}, {410, QT_TRANSLATE_NOOP("TipsOfTheDay", "    photo to your clipboard or save it to a graphics file"), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How can I rotate a full-page image or crop area?"), 480, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Open your PDF file"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Navigate to your desired graphical element"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Click the Velomira icon, use your cursor to draw out"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "    a rectangle around the area you want to crop"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Ctrl+I"), false}, {320, QT_TRANSLATE_NOOP("TipsOfTheDay", "5) A preview window appears, you can rotate the cropped image"), false}, {350, QT_TRANSLATE_NOOP("TipsOfTheDay", "    clockwise or counterclockwise"), false}, {380, QT_TRANSLATE_NOOP("TipsOfTheDay", "6) Right-click on the preview area, and you can now copy the"), false}, {410, QT_TRANSLATE_NOOP("TipsOfTheDay", "    picture to your clipboard or save it to an image file"), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to copy graphics from a PDF file more quickly?"), 570, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Open your PDF file"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Navigate to your desired graphical element"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Click the Velomira icon, use your cursor to draw out"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "    a rectangle around the area you want to crop"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Ctrl+I"), false}, {320, QT_TRANSLATE_NOOP("TipsOfTheDay", "5) A preview window appears, you can enlarge or reduce the"), false}, {350, QT_TRANSLATE_NOOP("TipsOfTheDay", "    graphics by height, width, DPI, or zoom ratio"), false}, {380, QT_TRANSLATE_NOOP("TipsOfTheDay", "6) Click OK to close the window, and return to the main menu."), false}, {410, QT_TRANSLATE_NOOP("TipsOfTheDay", "7) Switch to other Windows applications such as Microsoft Word,"), false}, {440, QT_TRANSLATE_NOOP("TipsOfTheDay", "    PowerPoint, or Adobe Photoshop, and paste with Ctrl+V"), false}, {470, QT_TRANSLATE_NOOP("TipsOfTheDay", "8) You will see the enlarged or reduced graphics are copied"), false}, {500, QT_TRANSLATE_NOOP("TipsOfTheDay", "    from your PDF file and pasted into your Windows application."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to crop or save bypassing the Save-As dialog?"), 580, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Enable the Quick Save option in Options->General Settings..."), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Specify a folder to save cropped images or full-page images"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Specify an image format for output; it can be JPG, BMP, PNG,"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "    GIF, TIFF, EMF, WMF, EPS etc."), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Specify the file naming rule."), false}, {320, QT_TRANSLATE_NOOP("TipsOfTheDay", "5) Choose how you will be notified when the Quick Save operation"), false}, {350, QT_TRANSLATE_NOOP("TipsOfTheDay", "    completes. Play a sound or notify you a line of text."), false}, {380, QT_TRANSLATE_NOOP("TipsOfTheDay", "6) Click OK to close the window, and return to the main menu."), false}, {410, QT_TRANSLATE_NOOP("TipsOfTheDay", "7) You will notice that the menu item Save As... is now changed to"), false}, {440, QT_TRANSLATE_NOOP("TipsOfTheDay", "    Quick Save, and its button icon is tinted with two red lines."), false}, {470, QT_TRANSLATE_NOOP("TipsOfTheDay", "8) Save your selection or full-page by Ctrl+S or pressing button."), false}, {500, QT_TRANSLATE_NOOP("TipsOfTheDay", "9) Find your Quick Save result in your specified folder."), false}, {530, QT_TRANSLATE_NOOP("TipsOfTheDay", "10) You can also choose to save yout PDF page as text file."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to save the entire PDF document as full-page JPG images?"), 390, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Open a PDF document"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Go to File->Save Document As..."), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Choose JPG as the target file type"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Click Save button to confirm"), false}, {320, QT_TRANSLATE_NOOP("TipsOfTheDay", "You can also choose to save your PDF document as text file."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to change default hotkey definitions?"), 390, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Start Velomira software"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Go to the menu Options->Hotkey Settings..."), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Change the hotkey to the one of your preference"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Click OK button to confirm"), false}, {320, QT_TRANSLATE_NOOP("TipsOfTheDay", "You can restore the default hotkeys at any time."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to send PDF page to a Microsoft Word window?"), 480, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Open a PDF document"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Go to the page that contains your desired content"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Click the Send To Microsoft Word icon on the toolbar or"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "    click "), true}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) You will see that your PDF page is transferred to Microsoft Word"), false}, {320, QT_TRANSLATE_NOOP("TipsOfTheDay", "    as a full-page image."), false}, {380, QT_TRANSLATE_NOOP("TipsOfTheDay", "The above operations apply to velomiring an area and sending only"), false}, {410, QT_TRANSLATE_NOOP("TipsOfTheDay", "this area to Microsoft Word."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to crop out a picture and use it in PowerPoint?"), 420, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Open a PDF document"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Go to the page that contains your desired picture"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Click the Velomira icon (scissors) on the toolbar"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Click the Send To Microsoft PowerPoint icon on the toolbar or"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "    click "), true}, {320, QT_TRANSLATE_NOOP("TipsOfTheDay", "5) You will see that your picture is transferred to PowerPoint"), false}, {350, QT_TRANSLATE_NOOP("TipsOfTheDay", "    as a new element on a new slide"), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to crop out a chart from PDF and send it as email attachment?"), 420, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Open a PDF document"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Navigate to your desired chart"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Click the Velomira icon (scissors) on the toolbar"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Click the Send To Email icon on the toolbar or press "), true}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "    if you have not changed this key combination"), false}, {320, QT_TRANSLATE_NOOP("TipsOfTheDay", "5) You will see that your email client software starts, and the"), false}, {350, QT_TRANSLATE_NOOP("TipsOfTheDay", "    cropped-out chart is attached to a new email message."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to designate my email client software and attachment type?"), 450, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Go to File->Email Settings..."), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Choose your email client software"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Specify the file type for your attachment, PNG, JPG, GIF, TIF,"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "     EPS, EMF, WMF, or BMP"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Click OK button to confirm your changes"), false}, {350, QT_TRANSLATE_NOOP("TipsOfTheDay", "Question: Why TXT is not a supported attachment type?"), false}, {380, QT_TRANSLATE_NOOP("TipsOfTheDay", "Answer: You can copy and paste your text. It's more flexible."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to avoid pop-up message after Save operation completes?"), 360, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Go to the menu Options"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Enable the checkable option Silent Mode"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "Click it again so that the tick before Silent Mode will be removed,"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "and you will receive the pop-up message again whenever you Save."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to maximum the preview window each time it opens up?"), 330, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Go to the menu Window"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Enable the checkable option 'Maximize Preview Window'"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "Click it again to revert the change."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to set Velomira as the default PDF reader?"), 330, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Go to the menu Tools->Associate PDF extension"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) You will be notified of the result of the association"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) If fail, you need to launch the program again but with elevated"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "    privilege (Right-click, and choose 'Run As Administrator')"), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to maximum the Velomira window on program startup?"), 330, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Go to the menu Window"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Enable the checkable option 'Maximize Main Window'"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "Click it again to revert the change."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to set other program as default PDF reader?"), 360, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Right-click on any PDF file, and choose 'Open with...'"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Click 'Choose default program...'"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Make sure that you have enabled the 'always' option"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Choose a program from the list"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "5) Click OK to confirm"), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to slide show a PDF document for my presentation?"), 360, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Open a PDF file"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Click Tools->Slide Show"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Press SPACE key on your keyboard to go to the next page"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Press BACKSPACE key to go to the previous page"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "5) Click the last button on the toolbar to quit the show."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "Keys for PDF page by page navigation"), 420, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "SPACE: Go to next page"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "BACKSPACE: Go to previous page"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "HOME: Go to first page"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "END: Go to last page"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "ESC: Close window"), false}, {320, QT_TRANSLATE_NOOP("TipsOfTheDay", "INSERT: Zoom in"), false}, {350, QT_TRANSLATE_NOOP("TipsOfTheDay", "DELETE: Zoom out"), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "Mouse scrolling for better page navigation"), 330, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Open a multi-page PDF document"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Click the scrollbar on the right side of the window"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Use the scroll wheel on your mouse to navigate between pages"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Page up and page down now become easy with your scroll wheel"), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "Mouse Panning"), 450, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Open a PDF document"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Move your mouse cursor to the center point on your PDF page"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Press down your mouse's left button"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Move your mouse up or down"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "5) Release your mouse's left button"), false}, {320, QT_TRANSLATE_NOOP("TipsOfTheDay", "6) In this way you pan across your current PDF page"), false}, {350, QT_TRANSLATE_NOOP("TipsOfTheDay", "7) Use the scroll wheel (the middle button) on your mouse if you"), false}, {380, QT_TRANSLATE_NOOP("TipsOfTheDay", "    don't feel like to stay on the page any more."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to hide status bar and tool bar?"), 360, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Go to the menu Window"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Select the bar that you want to hide"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "If you hide menu bar, next time you launch the software, menus"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "still appear. You cannot hide it forever."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to send my cropped content to Adobe Illustrator"), 420, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Crop out your desired graphical element"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Click the Send to Illustrator button or press "), true}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "If you do not see your cropped content in Adobe Illustrator,"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "you may launch Adobe Illustrator before launching Velomira."), false}, {350, QT_TRANSLATE_NOOP("TipsOfTheDay", "Alternatively, you can upgrade your Adobe Illustrator to the latest."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to extract all images and pictures from PDF file?"), 360, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Go to the menu Tools->Extract Document..."), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) You will be directed to our business partner's software solutions."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to crop up a portion of a page and save it as PDF?"), 420, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Crop out the portion of your PDF page as an image"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Paste it into a word processor or graphics processor"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Print the document or graphics to a virtual PDF printer"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "Recommended PDF printer software for PDF creation,"), false}, {350, QT_TRANSLATE_NOOP("TipsOfTheDay", "https://www.tesselby.com/pdf-printer/"), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "Command Line Operability"), 390, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "The executable accepts only one parameter from the command line,"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "the PDF file name."), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "You can launch the software program like this,"), false}, {320, QT_TRANSLATE_NOOP("TipsOfTheDay", "Velomirex.exe \"/home/user/Desktop/Annual Report.pdf\""), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "Useful hotkeys for PDF manipulation"), 330, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "CTRL+O: Open PDF document"), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "CTRL+P: Print PDF document"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "CTRL+G: Go to page"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "CTRL+T: Zoom to ratio"), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to convert multiple PDF files to images or text in batch?"), 360, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Go to the menu Tools->Batch Extraction Wizard..."), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) You will be directed to our business partner's software solutions."), false}}},
    {QT_TRANSLATE_NOOP("TipsOfTheDay", "How to hide Tips of the Day on program startup?"), 360, {{170, QT_TRANSLATE_NOOP("TipsOfTheDay", "1) Go to Tools->General Settings..."), false}, {200, QT_TRANSLATE_NOOP("TipsOfTheDay", "2) Uncheck the first option"), false}, {230, QT_TRANSLATE_NOOP("TipsOfTheDay", "3) Click OK button to confirm"), false}, {260, QT_TRANSLATE_NOOP("TipsOfTheDay", "4) Quit the Velomira program"), false}, {290, QT_TRANSLATE_NOOP("TipsOfTheDay", "5) Launch the program again"), false}}},

  };
  // The static lives for the whole program, so Tip can hand out references into it.
  return tips;
}
}  // namespace

// Clamps rather than wraps: n = 0 gives tip 1 and n = 45 gives tip 30, so at() always gets an
// index from 0 to 29 and does not throw. Callers that want counting round pass a counter through
// TipNumber first, as DrawTip does.
const TTip& Tip(int n) { return Table().at(static_cast<size_t>(std::clamp(n, 1, kTipCount) - 1)); }

// Maps a stored counter onto 1 to 30 by counting round. Worked values: 0 or -3 give 1; 30 is not
// above the count and stays 30; 31 % 30 gives 1; 60 % 30 gives 0, which the last step turns into
// 30.
int TipNumber(int counter) {
  if (counter < 1) return 1;
  if (counter > kTipCount) counter %= kTipCount;
  // A remainder of 0 means a whole multiple of 30. It is shown as the last tip, because there is
  // no tip 0.
  return counter == 0 ? kTipCount : counter;
}

// The smoothing works on a copy of what the canvas already shows at the box. The text's
// antialiased edges therefore blend with the real background rather than with a flat colour, and
// only the box is written back.
QRect TextOutSmooth(QImage& canvas, int x, int y, const QString& text, const QFont& font, const QColor& colour) {
  const QFontMetrics metrics(font);
  // The box is the text's advance plus 10 pixels wide and the font's line height high; exactly
  // this area of the canvas gets replaced.
  const int w = metrics.horizontalAdvance(text) + 10;
  const int h = metrics.height();
  // Clipped to the canvas, so a box partly outside copies and replaces only the part inside. A box
  // wholly outside is empty and returns a null rectangle without painting anything.
  const QRect box = QRect(x, y, w, h).intersected(canvas.rect());
  if (box.isEmpty()) return {};
  // Converted to RGB888 so that every pixel is exactly three bytes, the layout the averaging loop
  // indexes into.
  const QImage small = canvas.copy(box).convertToFormat(QImage::Format_RGB888);
  // Fast scaling duplicates each pixel into a 2 x 2 block of equal values. Wherever no text lands,
  // the average gives back the original background exactly.
  QImage large = small.scaled(2 * box.width(), 2 * box.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  {
    QPainter painter(&large);
    QFont doubled = font;
    // A font set in pixels reports a positive pixelSize, while one set in points reports -1 there.
    // The size is therefore doubled in whichever unit it was given, so 18 points become 36.
    if (font.pixelSize() > 0) {
      doubled.setPixelSize(2 * font.pixelSize());
    } else {
      doubled.setPointSizeF(2 * font.pointSizeF());
    }
    painter.setFont(doubled);
    painter.setPen(colour);
    // The y argument is the baseline, so the doubled font's ascent puts the top of the text at the
    // top of the box. The x offset of -2 in the doubled image is one canvas pixel to the left.
    painter.drawText(-2, QFontMetrics(doubled).ascent(), text);
  }
  // Same size as the clipped box, one output pixel for each 2 x 2 block of large.
  QImage averaged(box.size(), QImage::Format_RGB888);
  for (int r = 0; r < box.height(); ++r) {
    // Rows 2r and 2r + 1 of the doubled image together make up output row r.
    const uchar* a = large.constScanLine(2 * r);
    const uchar* b = large.constScanLine(2 * r + 1);
    uchar* out = averaged.scanLine(r);
    for (int c = 0; c < 3 * box.width(); ++c) {
      // c walks the output bytes: c / 3 is the pixel and c % 3 its channel, and pixel p's block
      // starts at doubled pixel 2p, six bytes per output pixel. For c = 4 (pixel 1, green), i = 1
      // * 6 + 1 = 7 is the green of doubled pixel 2, and i + 3 = 10 is the green of doubled pixel
      // 3.
      const int i = c / 3 * 6 + c % 3;
      // Four samples sum to at most 1020, which fits an int, and the shift by 2 divides by 4
      // rounding down: 255 + 255 + 0 + 0 = 510 gives 127.
      out[c] = static_cast<uchar>((a[i] + a[i + 3] + b[i] + b[i + 3]) >> 2);
    }
  }
  // A second painter on the canvas, opened after the first has ended. averaged has no alpha, so
  // drawImage replaces the box's pixels outright.
  QPainter painter(&canvas);
  painter.drawImage(box.topLeft(), averaged);
  // Returns the clipped box, which near the canvas edges can be smaller than the text's width + 10
  // by its height.
  return box;
}

// Text is drawn first, each piece through TextOutSmooth with its own short-lived painter, and the
// frame last. The boxes come in drawing order: heading, title, then one per tip line, so there are
// two plus the number of lines. A piece that fell off the canvas gives a null rectangle.
std::vector<QRect> DrawTip(QImage& canvas, int n, const std::function<QString(int)>& shortcut) {
  std::vector<QRect> boxes;
  QFont heading(QStringLiteral("Verdana"));
  heading.setPointSize(24);
  heading.setBold(true);
  // The heading's top-left is (50, 50), the same y as the frame's top edge, so the heading's top
  // touches the frame's top edge.
  boxes.push_back(TextOutSmooth(canvas, 50, 50, QCoreApplication::translate("TipsOfTheDay", "Tips of the Day"), heading, Qt::black));
  // The raw n is normalized once, and that one number both picks the tip and is passed to
  // shortcut, so the two agree: n = 31 draws tip 1 and asks for shortcut(1).
  const int number = TipNumber(n);
  const TTip& tip = Tip(number);
  QFont body(QStringLiteral("Arial"));
  body.setPointSize(18);
  // The title is translated here from the table's English source under the TipsOfTheDay context,
  // so it is drawn 70 pixels below the heading's top.
  boxes.push_back(TextOutSmooth(canvas, 50, 120, QCoreApplication::translate("TipsOfTheDay", tip.title), body, Qt::black));
  for (const TTipLine& line : tip.lines) {
    // Translated before the shortcut is appended, so the shortcut text itself is never looked up
    // for a translation.
    QString text = QCoreApplication::translate("TipsOfTheDay", line.text);
    // An empty function leaves the line without a shortcut. A set one is called for each marked
    // line with the normalized tip number, and its result is appended directly after the text.
    if (line.withShortcut && shortcut) text += shortcut(number);
    // Each line's top is its own y from the table, always at x = 50 in the 18-point body font.
    boxes.push_back(TextOutSmooth(canvas, 50, line.y, text, body, Qt::black));
  }
  // Opened only after every TextOutSmooth call has finished and released its own painter on the
  // canvas.
  QPainter painter(&canvas);
  painter.setPen(QPen(Qt::black, 1));
  // No brush, so only the outline is drawn and the text inside stays visible.
  painter.setBrush(Qt::NoBrush);
  // The outline of the rectangle from (30, 50) to (width - 50, bottom), right and bottom exclusive.
  painter.drawRect(QRect(30, 50, canvas.width() - 81, tip.frameBottom - 51));
  return boxes;
}

}  // namespace TipsOfTheDay
