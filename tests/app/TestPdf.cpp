// SPDX-License-Identifier: Apache-2.0
#include "tests/app/TestPdf.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>

namespace TestPdf {

QByteArray Make(int pageCount, double widthPoints, double heightPoints) {
  return Make(QList<QSizeF>(pageCount, QSizeF(widthPoints, heightPoints)));
}

// Each object is numbered by its place in the list, from 1, and its byte offset is taken just
// before its "n 0 obj" line is written, so the first object's offset is the header's length.
QByteArray Assemble(const QList<QByteArray>& objects) {
  QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  QList<qsizetype> offsets;
  for (const QByteArray& body : objects) {
    offsets.append(out.size());
    out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  // The table has one entry more than there are objects, because entry 0 is the head of the free
  // list with generation 65535. Offsets are padded to ten digits to keep every entry the same
  // width, so an offset of 15 is written as "0000000015 00000 n".
  out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype off : offsets) out += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
  // The trailer names object 1 as the root, so the catalog must come first in the list. startxref
  // gives the byte offset of the "xref" keyword, which was measured before the table was appended.
  out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

QByteArray ScannedLetter(const QStringList& lines, int pixelSize, int top, int lineHeight) {
  // At 1275 x 1650 pixels on a 612 x 792 point page, the picture has 150 pixels per inch, since
  // 1275 / 8.5 inches = 150.
  QImage picture(1275, 1650, QImage::Format_Grayscale8);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < lines.size(); ++i)
      painter.drawText(QRect(100, top + lineHeight * int(i), 1100, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       lines[i]);
  }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPG", 90);
  // The matrix stretches the image's unit square over the whole 612 x 792 page, and q and Q save
  // and restore the graphics state around the drawing.
  const QByteArray content = "q 612 0 0 792 0 0 cm /Im1 Do Q";
  // The bodies are numbered 1 to 5 in this order, which is what the 2, 4 and 5 references inside
  // them expect. DCTDecode lets the JPEG bytes go into the stream unchanged.
  return Assemble({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /XObject /Subtype /Image /Width 1275 /Height 1650 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Filter /DCTDecode /Length " + QByteArray::number(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream",
      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
  });
}

QByteArray Make(const QList<QSizeF>& pageSizes) {
  const int pageCount = static_cast<int>(pageSizes.size());
  QList<QByteArray> objects;
  auto object = [&](const QByteArray& body) { objects.append(body); };
  // 1 catalog, 2 pages, 3 font, then page and content pairs.
  QByteArray kids;
  // Page i is object 4 + 2i and its content is the object after it, so three pages give the kids
  // "4 0 R 6 0 R 8 0 R".
  for (int i = 0; i < pageCount; ++i) kids += QByteArray::number(4 + 2 * i) + " 0 R ";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>");
  object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < pageCount; ++i) {
    const double widthPoints = pageSizes[i].width(), heightPoints = pageSizes[i].height();
    // The text, and a bar as long as the page number, so that pages differ
    // even where no text is drawn.
    const QByteArray content = "BT /F1 36 Tf 72 " + QByteArray::number(heightPoints / 2) + " Td (Page " +
                               QByteArray::number(i + 1) + ") Tj ET 0.2 0.4 0.8 rg 36 36 " +
                               QByteArray::number(40 * (i + 1)) + " 20 re f";
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(widthPoints) + " " +
           QByteArray::number(heightPoints) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
           QByteArray::number(5 + 2 * i) + " 0 R >>");
    object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  return Assemble(objects);
}

// The objects are cut back out of Make's output, each being the text between " 0 obj\n" and the
// next "\nendobj\n". They come back in order, so each keeps its number.
QByteArray MakeSlow(int pageCount, int slowPage, int curves) {
  QByteArray pdf = Make(pageCount);
  // The page's content is the stream after its page object; it is replaced
  // by one that ends with the curves, and the file assembled again.
  QList<QByteArray> objects;
  const QByteArray marker = " 0 obj\n";
  for (qsizetype at = pdf.indexOf(marker); at >= 0;) {
    const qsizetype start = at + marker.size();
    const qsizetype end = pdf.indexOf("\nendobj\n", start);
    objects.append(pdf.mid(start, end - start));
    at = pdf.indexOf(marker, end);
  }
  QByteArray content = "BT /F1 36 Tf 72 396 Td (Page " + QByteArray::number(slowPage) + ") Tj ET 0.2 w 0 0 1 RG\n";
  for (int i = 0; i < curves; ++i) {
    // Start points spread over x from 20 to 589 and y from 20 to 769; for example, i = 2 gives
    // (94, 202). Each curve ends 9 points to the right of its start.
    const int x = 20 + (i * 37) % 570, y = 20 + (i * 91) % 750;
    content += QByteArray::number(x) + ' ' + QByteArray::number(y) + " m " + QByteArray::number(x + 3) + ' ' +
               QByteArray::number(y + 5) + ' ' + QByteArray::number(x + 6) + ' ' + QByteArray::number(y - 5) + ' ' +
               QByteArray::number(x + 9) + ' ' + QByteArray::number(y) + " c S\n";
  }
  // slowPage must be from 1 to pageCount. For example, page 2's content is object 7, which sits at
  // index 6.
  const int index = 5 + 2 * (slowPage - 1) - 1;  // objects are numbered from 1
  objects[index] = "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
  return Assemble(objects);
}

bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // Success needs both the open and a write of every byte.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace TestPdf
