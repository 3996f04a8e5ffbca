<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>CropGeometry</name>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>„%1“ ist keine gültige Ganzzahl</translation>
    </message>
</context>
<context>
    <name>CropPagesJob</name>
    <message>
        <source>the area could not be drawn</source>
        <translation>der Bereich konnte nicht gezeichnet werden</translation>
    </message>
</context>
<context>
    <name>JobEngine</name>
    <message>
        <source>The document could not be opened (error %1).</source>
        <translation>Das Dokument konnte nicht geöffnet werden (Fehler %1).</translation>
    </message>
</context>
<context>
    <name>TDocumentNavigation</name>
    <message>
        <source>Searching ... page %1 of %2</source>
        <translation>Suche läuft … Seite %1 von %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not found in the document.</source>
        <translation>„%1“ wurde im Dokument nicht gefunden.</translation>
    </message>
    <message>
        <source>1 match found.</source>
        <translation>1 Treffer gefunden.</translation>
    </message>
    <message numerus="yes">
        <source>%n matches found.</source>
        <translation>
            <numerusform>%n Treffer gefunden.</numerusform>
            <numerusform>%n Treffer gefunden.</numerusform>
        </translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Inhaltsverzeichnis</translation>
    </message>
    <message>
        <source>Searching ...</source>
        <translation>Suche läuft …</translation>
    </message>
    <message>
        <source>The link leads to page %1, which the document does not have.</source>
        <translation>Der Verweis führt zu Seite %1, die es im Dokument nicht gibt.</translation>
    </message>
    <message>
        <source>Opening %1 ...</source>
        <translation>%1 wird geöffnet …</translation>
    </message>
    <message>
        <source>%1 is not opened: only web and mail addresses are.</source>
        <translation>%1 wird nicht geöffnet: Nur Web- und E-Mail-Adressen werden geöffnet.</translation>
    </message>
    <message>
        <source>This document has no outline.</source>
        <translation>Dieses Dokument hat kein Inhaltsverzeichnis.</translation>
    </message>
</context>
<context>
    <name>TFindBar</name>
    <message>
        <source>Find:</source>
        <translation>Suchen:</translation>
    </message>
    <message>
        <source>Text to find</source>
        <translation>Suchbegriff</translation>
    </message>
    <message>
        <source>The document is searched as you type. Enter goes to the next match, Shift+Enter to the previous one.</source>
        <translation>Das Dokument wird schon während der Eingabe durchsucht. Eingabetaste springt zum nächsten Treffer, Umschalt+Eingabetaste zum vorherigen.</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Vorheriger</translation>
    </message>
    <message>
        <source>Previous match (Shift+F3)</source>
        <translation>Vorheriger Treffer (Umschalt+F3)</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächster</translation>
    </message>
    <message>
        <source>Next match (F3)</source>
        <translation>Nächster Treffer (F3)</translation>
    </message>
    <message>
        <source>&amp;Whole words</source>
        <translation>&amp;Ganze Wörter</translation>
    </message>
    <message>
        <source>Finds the text only where it stands as whole words</source>
        <translation>Findet den Text nur, wo er als ganze Wörter steht</translation>
    </message>
    <message>
        <source>Match &amp;accents</source>
        <translation>&amp;Akzente beachten</translation>
    </message>
    <message>
        <source>Off: &quot;resume&quot; also finds &quot;résumé&quot;</source>
        <extracomment>The example shows a word found with and without its accents.</extracomment>
        <translation>Aus: „Resume“ findet auch „Resümee“</translation>
    </message>
    <message>
        <source>Crop to match</source>
        <translation>Zuschneiden</translation>
    </message>
    <message>
        <source>Make the current match the crop area</source>
        <translation>Den aktuellen Treffer zum Zuschneidebereich machen</translation>
    </message>
    <message>
        <source>Close the find bar (Esc)</source>
        <translation>Suchleiste schließen (Esc)</translation>
    </message>
    <message>
        <source>Close find bar</source>
        <translation>Suchleiste schließen</translation>
    </message>
    <message>
        <source>How the search is going and which match is shown</source>
        <translation>Stand der Suche und welcher Treffer angezeigt wird</translation>
    </message>
</context>
<context>
    <name>TFindResults</name>
    <message>
        <source>No match.</source>
        <translation>Kein Treffer.</translation>
    </message>
    <message>
        <source>Reached the end of the document, continued from the beginning. Match %1 of %2.</source>
        <translation>Ende des Dokuments erreicht, am Anfang fortgesetzt. Treffer %1 von %2.</translation>
    </message>
    <message>
        <source>Reached the beginning of the document, continued from the end. Match %1 of %2.</source>
        <translation>Anfang des Dokuments erreicht, am Ende fortgesetzt. Treffer %1 von %2.</translation>
    </message>
    <message>
        <source>Match %1 of %2.</source>
        <translation>Treffer %1 von %2.</translation>
    </message>
</context>
<context>
    <name>TLinkHitTester</name>
    <message>
        <source>Go to page %1</source>
        <translation>Gehe zu Seite %1</translation>
    </message>
    <message>
        <source>Link to page %1 of another file: %2</source>
        <translation>Verweis auf Seite %1 einer anderen Datei: %2</translation>
    </message>
    <message>
        <source>Link to another file: %1</source>
        <translation>Verweis auf eine andere Datei: %1</translation>
    </message>
    <message>
        <source>Link to a file, not opened: %1</source>
        <translation>Verweis auf eine Datei, wird nicht geöffnet: %1</translation>
    </message>
    <message>
        <source>Link action not followed: %1</source>
        <translation>Verweisaktion wird nicht ausgeführt: %1</translation>
    </message>
</context>
<context>
    <name>TMainWindow</name>
    <message>
        <source>The selected area has nothing inside its outline. Drag a larger area to copy.</source>
        <translation>Der ausgewählte Bereich enthält nichts innerhalb seines Rahmens. Ziehen Sie zum Kopieren einen größeren Bereich auf.</translation>
    </message>
    <message>
        <source>Select an area to crop.</source>
        <translation>Wählen Sie einen Bereich zum Zuschneiden aus.</translation>
    </message>
    <message>
        <source>Nothing is drawn in the crop area; it stays as it was.</source>
        <translation>Im Zuschneidebereich ist nichts gezeichnet; er bleibt unverändert.</translation>
    </message>
    <message>
        <source>Crop area trimmed to its ink.</source>
        <translation>Zuschneidebereich auf den Inhalt verkleinert.</translation>
    </message>
    <message>
        <source>The page cannot be drawn at %1 DPI; the largest possible is %2 DPI.</source>
        <translation>Die Seite kann nicht mit %1 DPI gezeichnet werden; höchstens sind %2 DPI möglich.</translation>
    </message>
    <message>
        <source>The text of the page could not be read (error %1).</source>
        <translation>Der Text der Seite konnte nicht gelesen werden (Fehler %1).</translation>
    </message>
    <message>
        <source>Text copied to clipboard.</source>
        <translation>Text in die Zwischenablage kopiert.</translation>
    </message>
    <message>
        <source>Image copied to clipboard.</source>
        <translation>Bild in die Zwischenablage kopiert.</translation>
    </message>
    <message>
        <source>Preparing ...</source>
        <translation>Wird vorbereitet …</translation>
    </message>
    <message>
        <source>Adjust image size and/or DPI</source>
        <translation>Bildgröße und/oder DPI anpassen</translation>
    </message>
    <message>
        <source>Reduced image copied to clipboard.</source>
        <translation>Verkleinertes Bild in die Zwischenablage kopiert.</translation>
    </message>
    <message>
        <source>Enlarged image copied to clipboard.</source>
        <translation>Vergrößertes Bild in die Zwischenablage kopiert.</translation>
    </message>
    <message>
        <source>1 file saved to %1.</source>
        <translation>1 Datei in %1 gespeichert.</translation>
    </message>
    <message numerus="yes">
        <source>%n files saved to %1.</source>
        <translation>
            <numerusform>%n Datei in %1 gespeichert.</numerusform>
            <numerusform>%n Dateien in %1 gespeichert.</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancelled; the files written so far are kept:</source>
        <translation>Abgebrochen; die bereits geschriebenen Dateien bleiben erhalten:</translation>
    </message>
    <message>
        <source>1 page skipped (the crop area lies outside): %1.</source>
        <translation>1 Seite übersprungen (der Zuschneidebereich liegt außerhalb): %1.</translation>
    </message>
    <message numerus="yes">
        <source>%n pages skipped (the crop area lies outside): %1.</source>
        <translation>
            <numerusform>%n Seite übersprungen (der Zuschneidebereich liegt außerhalb): %1.</numerusform>
            <numerusform>%n Seiten übersprungen (der Zuschneidebereich liegt außerhalb): %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>Draw a crop area first: the same area is saved from each page.</source>
        <translation>Ziehen Sie zuerst einen Zuschneidebereich auf: Von jeder Seite wird derselbe Bereich gespeichert.</translation>
    </message>
    <message>
        <source>%1 files hold whole pages: choose another type for crop areas in the Quick Save settings.</source>
        <translation>%1-Dateien enthalten ganze Seiten: Wählen Sie in den Schnellspeichern-Einstellungen einen anderen Dateityp für Zuschneidebereiche.</translation>
    </message>
    <message>
        <source>No output folder is specified: choose one in Options &gt; General Settings...</source>
        <translation>Es ist kein Ausgabeordner festgelegt: Wählen Sie einen unter Optionen &gt; Allgemeine Einstellungen ...</translation>
    </message>
    <message>
        <source>There is no page in that range.</source>
        <translation>In diesem Bereich gibt es keine Seite.</translation>
    </message>
    <message numerus="yes">
        <source>Saving the crop area of %n pages ...</source>
        <translation>
            <numerusform>Der Zuschneidebereich von %n Seite wird gespeichert …</numerusform>
            <numerusform>Der Zuschneidebereich von %n Seiten wird gespeichert …</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save crop area of pages</source>
        <translation>Zuschneidebereich der Seiten speichern</translation>
    </message>
    <message>
        <source>Page %1 was not saved: %2.</source>
        <translation>Seite %1 wurde nicht gespeichert: %2.</translation>
    </message>
    <message>
        <source>Saving the crop area of page %1 ...</source>
        <translation>Der Zuschneidebereich von Seite %1 wird gespeichert …</translation>
    </message>
    <message>
        <source>The match is the crop area.</source>
        <translation>Der Treffer ist jetzt der Zuschneidebereich.</translation>
    </message>
    <message>
        <source>PDF Password</source>
        <translation>PDF-Passwort</translation>
    </message>
    <message>
        <source>This PDF document is encrypted. Enter the password to open the document: </source>
        <translation>Dieses PDF-Dokument ist verschlüsselt. Geben Sie das Passwort ein, um das Dokument zu öffnen: </translation>
    </message>
    <message>
        <source>Invalid password. Please contact the document owner for the correct password.</source>
        <translation>Ungültiges Passwort. Bitte wenden Sie sich für das richtige Passwort an den Eigentümer des Dokuments.</translation>
    </message>
    <message>
        <source>Opening PDF document ...</source>
        <translation>PDF-Dokument wird geöffnet …</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be opened as a PDF document.</source>
        <translation>Die Datei „%1“ konnte nicht als PDF-Dokument geöffnet werden.</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>Datei: %1</translation>
    </message>
    <message>
        <source>The file is damaged and was repaired: what could not be recovered is missing.</source>
        <translation>Die Datei ist beschädigt und wurde repariert: Was nicht wiederhergestellt werden konnte, fehlt.</translation>
    </message>
    <message>
        <source>File: N/A</source>
        <translation>Datei: –</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>Loading page ...</source>
        <translation>Seite wird geladen …</translation>
    </message>
    <message>
        <source>Zooming in...</source>
        <translation>Vergrößern …</translation>
    </message>
    <message>
        <source>Zooming out...</source>
        <translation>Verkleinern …</translation>
    </message>
    <message>
        <source>Zoom To...</source>
        <translation>Zoomen auf ...</translation>
    </message>
    <message>
        <source>Zoom Rate (in percentage):</source>
        <translation>Zoomfaktor (in Prozent):</translation>
    </message>
    <message>
        <source>Zoom rate must be a whole number from 1 to %1.</source>
        <translation>Der Zoomfaktor muss eine ganze Zahl von 1 bis %1 sein.</translation>
    </message>
    <message>
        <source>Rotating ...</source>
        <translation>Wird gedreht …</translation>
    </message>
    <message>
        <source>Go To...</source>
        <translation>Gehe zu ...</translation>
    </message>
    <message>
        <source>Page Number (1-%1):</source>
        <translation>Seitenzahl (1–%1):</translation>
    </message>
    <message>
        <source>There is no page &quot;%1&quot; in this document: type a number from 1 to %2.</source>
        <translation>Seite „%1“ gibt es in diesem Dokument nicht: Geben Sie eine Zahl von 1 bis %2 ein.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; changed on disk and is incomplete or damaged: the last good pages stay shown.</source>
        <translation>„%1“ ist jetzt unvollständig oder beschädigt: Die zuletzt fehlerfreien Seiten bleiben angezeigt.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; changed on disk and did not open with the password given: the last good pages stay shown.</source>
        <translation>„%1“ lässt sich jetzt mit dem angegebenen Passwort nicht öffnen: Die zuletzt fehlerfreien Seiten bleiben angezeigt.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; changed on disk and could not be read: the last good pages stay shown.</source>
        <translation>„%1“ ist jetzt nicht lesbar: Die zuletzt fehlerfreien Seiten bleiben angezeigt.</translation>
    </message>
    <message>
        <source>Quick &amp;Save</source>
        <translation>&amp;Schnellspeichern</translation>
    </message>
    <message>
        <source>&amp;Save As...</source>
        <translation>Speichern &amp;unter ...</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; no longer exists; it is taken off the list of recent files.</source>
        <translation>Die Datei „%1“ existiert nicht mehr; sie wird aus der Liste der zuletzt geöffneten Dateien entfernt.</translation>
    </message>
    <message>
        <source>Not enough privilege to complete this operation.</source>
        <translation>Keine ausreichende Berechtigung, um diesen Vorgang abzuschließen.</translation>
    </message>
    <message>
        <source>%1 has been associated with .PDF extension now.</source>
        <translation>%1 ist jetzt mit der Dateiendung .PDF verknüpft.</translation>
    </message>
    <message>
        <source>%1 could not be started.</source>
        <translation>%1 konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>Nothing could be started to open %1.</source>
        <translation>Es konnte kein Programm gestartet werden, um %1 zu öffnen.</translation>
    </message>
    <message>
        <source>Nothing could be started to open %1: %2.</source>
        <translation>Es konnte kein Programm gestartet werden, um %1 zu öffnen: %2.</translation>
    </message>
    <message>
        <source>the opener crashed</source>
        <translation>das Programm zum Öffnen ist abgestürzt</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation>Vorschaubilder</translation>
    </message>
</context>
<context>
    <name>TOutlinePanel</name>
    <message>
        <source>Outline</source>
        <translation>Inhaltsverzeichnis</translation>
    </message>
    <message>
        <source>The document&apos;s bookmarks: choosing one goes to its place</source>
        <translation>Die Lesezeichen des Dokuments: Ein Klick auf eines springt an seine Stelle</translation>
    </message>
</context>
<context>
    <name>TTextSearcher</name>
    <message>
        <source>The document could not be opened for the search.</source>
        <translation>Das Dokument konnte für die Suche nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>TThumbnailPanel</name>
    <message>
        <source>Page thumbnails</source>
        <translation>Vorschaubilder der Seiten</translation>
    </message>
    <message>
        <source>A small picture of each page: clicking one goes to its page</source>
        <translation>Ein kleines Bild jeder Seite: Ein Klick darauf springt zu dieser Seite</translation>
    </message>
</context>
<context>
    <name>TextRecognitionJob</name>
    <message>
        <source>Reading text from the picture ... %1%</source>
        <translation>Text wird aus dem Bild gelesen … %1 %</translation>
    </message>
    <message>
        <source>Text recognised from the picture and copied to clipboard.</source>
        <translation>Text aus dem Bild erkannt und in die Zwischenablage kopiert.</translation>
    </message>
    <message>
        <source>Text recognised from the picture is saved to </source>
        <translation>Aus dem Bild erkannter Text gespeichert unter </translation>
    </message>
    <message>
        <source>No text found in the crop area.</source>
        <translation>Im Zuschneidebereich wurde kein Text gefunden.</translation>
    </message>
    <message>
        <source>Text recognition is not installed (tesseract-ocr-eng).</source>
        <translation>Die Texterkennung ist nicht installiert (tesseract-ocr-eng).</translation>
    </message>
    <message>
        <source>Cancelled by user.</source>
        <translation>Vom Benutzer abgebrochen.</translation>
    </message>
</context>
<context>
    <name>TiffWriter</name>
    <message>
        <source>Not implemented</source>
        <translation>Nicht implementiert</translation>
    </message>
    <message>
        <source>Error creating &apos;%1&apos;</source>
        <translation>Fehler beim Erstellen von „%1“</translation>
    </message>
</context>
<context>
    <name>VectorCropExport</name>
    <message>
        <source>Not implemented</source>
        <translation>Nicht implementiert</translation>
    </message>
    <message>
        <source>The crop area could not be written as %1.</source>
        <translation>Der Zuschneidebereich konnte nicht als %1 geschrieben werden.</translation>
    </message>
    <message>
        <source>Error creating &apos;%1&apos;</source>
        <translation>Fehler beim Erstellen von „%1“</translation>
    </message>
</context>
</TS>
