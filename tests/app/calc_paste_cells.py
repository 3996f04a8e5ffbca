#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Pastes the X clipboard into a new sheet of a running LibreOffice Calc and
compares the pasted cells with the cells of a spreadsheet file: text as
text, and numbers (amounts of money too) as numbers of the same value.

Usage: calc_paste_cells.py PIPE SPREADSHEET OUT
  PIPE         the pipe name Calc accepts connections on (soffice --accept=pipe,name=PIPE;urp;)
  SPREADSHEET  the spreadsheet the table was printed from (its first sheet is compared)
  OUT          a file to write the pasted cells to, one row a line, cells apart by tabs
Exit status: 0 when the pasted cells equal the spreadsheet's, 1 when they differ,
2 when Calc could not be reached."""
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(pipe, seconds):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + seconds
    while True:
        try:
            return resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
        except Exception:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.5)


def load(desktop, url, *properties):
    """Loads a document, asking again while the office is still starting up
    (it takes connections before it can load)."""
    deadline = time.monotonic() + 60
    while True:
        document = desktop.loadComponentFromURL(url, "_blank", 0, properties)
        if document is not None or time.monotonic() > deadline:
            return document
        time.sleep(1)


def cell_content(cell):
    """A number as its value (however it is formatted: a pasted number need
    not show the source's currency format), anything else as its text."""
    if cell.getType().value == "VALUE":
        return cell.getValue()
    return cell.getString()


def used_cells(sheet):
    """The sheet's cells from A1 to the end of its used area: numbers as
    values, the rest as strings."""
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.getRangeAddress()
    return [[cell_content(sheet.getCellByPosition(c, r)) for c in range(end.EndColumn + 1)]
            for r in range(end.EndRow + 1)]


def main():
    pipe, spreadsheet, out = sys.argv[1:4]
    try:
        context = connect(pipe, 120)
    except Exception as error:
        print(f"calc_paste_cells: no Calc on pipe {pipe}: {error}", file=sys.stderr)
        return 2
    manager = context.ServiceManager
    desktop = manager.createInstanceWithContext("com.sun.star.frame.Desktop", context)

    source = load(desktop, uno.systemPathToFileUrl(spreadsheet), prop("Hidden", True))
    if source is None:
        print(f"calc_paste_cells: Calc could not open {spreadsheet}", file=sys.stderr)
        return 2
    expected = used_cells(source.Sheets.getByIndex(0))
    source.close(True)

    # A new, shown sheet: the dispatcher pastes into the frame that has the focus.
    sheet_document = load(desktop, "private:factory/scalc")
    if sheet_document is None:
        print("calc_paste_cells: Calc made no new sheet", file=sys.stderr)
        return 2
    frame = sheet_document.getCurrentController().getFrame()
    dispatcher = manager.createInstanceWithContext("com.sun.star.frame.DispatchHelper", context)
    dispatcher.executeDispatch(frame, ".uno:GoToCell", "", 0, (prop("ToPoint", "$A$1"),))
    dispatcher.executeDispatch(frame, ".uno:Paste", "", 0, ())
    pasted = used_cells(sheet_document.Sheets.getByIndex(0))
    sheet_document.close(True)

    with open(out, "w", encoding="utf-8") as f:
        for row in pasted:
            f.write("\t".join(str(cell) for cell in row) + "\n")
    if pasted != expected:
        print(f"calc_paste_cells: pasted {pasted}\n  expected {expected}", file=sys.stderr)
        return 1
    print(f"calc_paste_cells: {len(pasted)} rows of {len(pasted[0]) if pasted else 0} cells pasted as in the spreadsheet")
    return 0


if __name__ == "__main__":
    sys.exit(main())
