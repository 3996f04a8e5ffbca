<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>FileTypes</name>
    <message>
        <source>PDF File (*.pdf)</source>
        <translation>PDF-Datei (*.pdf)</translation>
    </message>
    <message>
        <source>SVG File (*.svg)</source>
        <translation>SVG-Datei (*.svg)</translation>
    </message>
    <message>
        <source>Text File (*.txt)</source>
        <translation>Textdatei (*.txt)</translation>
    </message>
    <message>
        <source>JPEG File (*.jpg)</source>
        <translation>JPEG-Datei (*.jpg)</translation>
    </message>
    <message>
        <source>GIF File (*.gif)</source>
        <translation>GIF-Datei (*.gif)</translation>
    </message>
    <message>
        <source>PNG File (*.png)</source>
        <translation>PNG-Datei (*.png)</translation>
    </message>
    <message>
        <source>Bitmap File (*.bmp)</source>
        <translation>Bitmap-Datei (*.bmp)</translation>
    </message>
    <message>
        <source>Encapsulated PostScript File (*.eps)</source>
        <translation>Encapsulated-PostScript-Datei (*.eps)</translation>
    </message>
    <message>
        <source>Windows Metafile (WMF) (*.wmf)</source>
        <translation>Windows-Metadatei (WMF) (*.wmf)</translation>
    </message>
    <message>
        <source>Enhanced Metafile (EMF) (*.emf)</source>
        <translation>Erweiterte Metadatei (EMF) (*.emf)</translation>
    </message>
    <message>
        <source>TIFF File (*.tif)</source>
        <translation>TIFF-Datei (*.tif)</translation>
    </message>
</context>
<context>
    <name>PageAreaAccessibility</name>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
</context>
<context>
    <name>SendTo</name>
    <message>
        <source>Send to Microsoft &amp;Word</source>
        <translation>An Microsoft &amp;Word senden</translation>
    </message>
    <message>
        <source>Send to Word</source>
        <translation>An Word senden</translation>
    </message>
    <message>
        <source>Send to Microsoft &amp;Excel</source>
        <translation>An Microsoft &amp;Excel senden</translation>
    </message>
    <message>
        <source>Send to Excel</source>
        <translation>An Excel senden</translation>
    </message>
    <message>
        <source>Send to Microsoft &amp;PowerPoint</source>
        <translation>An Microsoft &amp;PowerPoint senden</translation>
    </message>
    <message>
        <source>Send to PowerPoint</source>
        <translation>An PowerPoint senden</translation>
    </message>
    <message>
        <source>Send to Microsoft &amp;Visio</source>
        <translation>An Microsoft &amp;Visio senden</translation>
    </message>
    <message>
        <source>Send to Visio</source>
        <translation>An Visio senden</translation>
    </message>
    <message>
        <source>Send to Microsoft Pu&amp;blisher</source>
        <translation>An Microsoft Pu&amp;blisher senden</translation>
    </message>
    <message>
        <source>Send to Publisher</source>
        <translation>An Publisher senden</translation>
    </message>
    <message>
        <source>Send to &amp;Adobe Photoshop</source>
        <translation>An &amp;Adobe Photoshop senden</translation>
    </message>
    <message>
        <source>Send to Photoshop</source>
        <translation>An Photoshop senden</translation>
    </message>
    <message>
        <source>Send to Adobe &amp;Illustrator</source>
        <translation>An Adobe &amp;Illustrator senden</translation>
    </message>
    <message>
        <source>Send to Illustrator</source>
        <translation>An Illustrator senden</translation>
    </message>
    <message>
        <source>Send to &amp;CorelDRAW</source>
        <translation>An &amp;CorelDRAW senden</translation>
    </message>
    <message>
        <source>Send to CorelDRAW</source>
        <translation>An CorelDRAW senden</translation>
    </message>
    <message>
        <source>it did not understand its arguments</source>
        <translation>es hat seine Argumente nicht verstanden</translation>
    </message>
    <message>
        <source>the picture was not found</source>
        <translation>das Bild wurde nicht gefunden</translation>
    </message>
    <message>
        <source>no mail program was found</source>
        <translation>es wurde kein E-Mail-Programm gefunden</translation>
    </message>
    <message>
        <source>the mail program could not be started</source>
        <translation>das E-Mail-Programm konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>the picture could not be read</source>
        <translation>das Bild konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>it ended with status %1</source>
        <translation>es wurde mit dem Status %1 beendet</translation>
    </message>
</context>
<context>
    <name>TEmailSettingsDialog</name>
    <message>
        <source>Email Settings</source>
        <translation>E-Mail-Einstellungen</translation>
    </message>
    <message>
        <source>Choose your email client software</source>
        <translation>Wählen Sie Ihr E-Mail-Programm</translation>
    </message>
    <message>
        <source>IBM Lotus Notes</source>
        <translation>IBM Lotus Notes</translation>
    </message>
    <message>
        <source>Microsoft Outlook</source>
        <translation>Microsoft Outlook</translation>
    </message>
    <message>
        <source>Other Email Client Software</source>
        <translation>Anderes E-Mail-Programm</translation>
    </message>
    <message>
        <source>Email Client: </source>
        <translation>E-Mail-&amp;Programm: </translation>
    </message>
    <message>
        <source>Picture Format:</source>
        <translation>&amp;Bildformat:</translation>
    </message>
    <message>
        <source>Email client</source>
        <translation>E-Mail-Programm</translation>
    </message>
    <message>
        <source>The program that opens a new message with the picture attached</source>
        <translation>Das Programm, das eine neue Nachricht mit dem Bild als Anhang öffnet</translation>
    </message>
    <message>
        <source>Picture format</source>
        <translation>Bildformat</translation>
    </message>
    <message>
        <source>The file format of the attached picture</source>
        <translation>Das Dateiformat des angehängten Bildes</translation>
    </message>
    <message>
        <source>When you click Send as Email Attachment, &lt;%APPNAME%&gt; will launch your email client software, and a new email message with your cropped image or full-page image as the attachment will be created. </source>
        <translation>Wenn Sie auf „Als E-Mail-Anhang senden“ klicken, startet &lt;%APPNAME%&gt; Ihr E-Mail-Programm und erstellt eine neue Nachricht mit dem zugeschnittenen Bild oder dem Bild der ganzen Seite als Anhang. </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Keeps the email settings</source>
        <translation>Übernimmt die E-Mail-Einstellungen</translation>
    </message>
    <message>
        <source>Closes the window without changing the email settings</source>
        <translation>Schließt das Fenster, ohne die E-Mail-Einstellungen zu ändern</translation>
    </message>
</context>
<context>
    <name>TMainWindow</name>
    <message>
        <source>Ready.</source>
        <translation>Bereit.</translation>
    </message>
    <message>
        <source>The page could not be drawn.</source>
        <translation>Die Seite konnte nicht dargestellt werden.</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1.</source>
        <translation>Die Einstellungen konnten nicht in %1 gespeichert werden.</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>&amp;Öffnen ...</translation>
    </message>
    <message>
        <source>Recent &amp;Files</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Save As...</source>
        <translation>&amp;Speichern unter ...</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter ...</translation>
    </message>
    <message>
        <source>Save crop area of pages...</source>
        <translation>Zuschneidebereich der Seiten speichern ...</translation>
    </message>
    <message>
        <source>Save &amp;Document As...</source>
        <translation>D&amp;okument speichern unter ...</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>&amp;Print</source>
        <translation>&amp;Drucken</translation>
    </message>
    <message>
        <source>P&amp;rinter Setup...</source>
        <translation>Drucker&amp;einrichtung ...</translation>
    </message>
    <message>
        <source>Properties...</source>
        <translation>Eigenschaften ...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Full Screen</source>
        <translation>&amp;Vollbild</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Neu laden</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Ver&amp;größern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>Zoom &amp;To...</source>
        <translation>&amp;Zoomfaktor ...</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>&amp;Originalgröße</translation>
    </message>
    <message>
        <source>Fit &amp;Page</source>
        <translation>Ganze &amp;Seite</translation>
    </message>
    <message>
        <source>Fit &amp;Width</source>
        <translation>Seiten&amp;breite</translation>
    </message>
    <message>
        <source>Rotate &amp;Clockwise</source>
        <translation>Im &amp;Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Rotate Counterclosewise</source>
        <translation>Gegen den Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>F&amp;ind...</source>
        <translation>Su&amp;chen ...</translation>
    </message>
    <message>
        <source>Outli&amp;ne</source>
        <translation>Gl&amp;iederung</translation>
    </message>
    <message>
        <source>T&amp;humbnails</source>
        <translation>&amp;Miniaturansichten</translation>
    </message>
    <message>
        <source>Page &amp;Layout</source>
        <translation>Seiten&amp;anordnung</translation>
    </message>
    <message>
        <source>&amp;Single Page</source>
        <translation>&amp;Einzelne Seite</translation>
    </message>
    <message>
        <source>&amp;Continuous</source>
        <translation>&amp;Fortlaufend</translation>
    </message>
    <message>
        <source>&amp;Two Pages</source>
        <translation>&amp;Zwei Seiten</translation>
    </message>
    <message>
        <source>Two Pages C&amp;ontinuous</source>
        <translation>Zwei Seiten f&amp;ortlaufend</translation>
    </message>
    <message>
        <source>&amp;First Page Alone</source>
        <translation>Erste Seite &amp;allein</translation>
    </message>
    <message>
        <source>&amp;Page</source>
        <translation>&amp;Seite</translation>
    </message>
    <message>
        <source>&amp;First Page</source>
        <translation>&amp;Erste Seite</translation>
    </message>
    <message>
        <source>&amp;Last Page</source>
        <translation>&amp;Letzte Seite</translation>
    </message>
    <message>
        <source>&amp;Previous Page</source>
        <translation>&amp;Vorherige Seite</translation>
    </message>
    <message>
        <source>&amp;Next Page</source>
        <translation>&amp;Nächste Seite</translation>
    </message>
    <message>
        <source>&amp;Go to page...</source>
        <translation>&amp;Gehe zu Seite ...</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Zurück</translation>
    </message>
    <message>
        <source>F&amp;orward</source>
        <translation>Vor&amp;wärts</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Crop &amp;Tool</source>
        <translation>&amp;Zuschneidewerkzeug</translation>
    </message>
    <message>
        <source>Trim to ink</source>
        <translation>Auf sichtbaren Inhalt zuschneiden</translation>
    </message>
    <message>
        <source>&amp;Copy as text</source>
        <translation>Als &amp;Text kopieren</translation>
    </message>
    <message>
        <source>Copy as &amp;image</source>
        <translation>Als &amp;Bild kopieren</translation>
    </message>
    <message>
        <source>Copy as image and &amp;adjust</source>
        <translation>Als Bild kopieren und &amp;anpassen</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>Se&amp;nden</translation>
    </message>
    <message>
        <source>Send as &amp;Email attachment</source>
        <translation>Als E-&amp;Mail-Anhang senden</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>&amp;General Settings...</source>
        <translation>&amp;Allgemeine Einstellungen ...</translation>
    </message>
    <message>
        <source>&amp;Hotkey Settings...</source>
        <translation>&amp;Tastenkürzel ...</translation>
    </message>
    <message>
        <source>Email Settings...</source>
        <translation>E-Mail-Einstellungen ...</translation>
    </message>
    <message>
        <source>Silent Mode</source>
        <translation>Stiller Modus</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>&amp;Slide Show</source>
        <translation>&amp;Diashow</translation>
    </message>
    <message>
        <source>&amp;Associate PDF extension</source>
        <translation>PDF-Dateien &amp;zuordnen</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>&amp;Fenster</translation>
    </message>
    <message>
        <source>&amp;Menu Bar</source>
        <translation>&amp;Menüleiste</translation>
    </message>
    <message>
        <source>&amp;Tool Bar</source>
        <translation>&amp;Werkzeugleiste</translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation>&amp;Statusleiste</translation>
    </message>
    <message>
        <source>Maximize Main Window</source>
        <translation>Hauptfenster maximieren</translation>
    </message>
    <message>
        <source>Maximize Preview Window</source>
        <translation>Vorschaufenster maximieren</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;User Manual</source>
        <translation>&amp;Handbuch</translation>
    </message>
    <message>
        <source>Other &amp;Products</source>
        <translation>Weitere &amp;Produkte</translation>
    </message>
    <message>
        <source>&amp;Company Web Site</source>
        <translation>&amp;Website des Herstellers</translation>
    </message>
    <message>
        <source>Contact &amp;Support</source>
        <translation>&amp;Support kontaktieren</translation>
    </message>
    <message>
        <source>&amp;Extract Document...</source>
        <translation>Dokument &amp;extrahieren ...</translation>
    </message>
    <message>
        <source>Batch Extraction &amp;Wizard...</source>
        <translation>&amp;Assistent für Stapelextraktion ...</translation>
    </message>
    <message>
        <source>Split &amp;&amp; &amp;Merge PDF...</source>
        <translation>PDF &amp;teilen &amp;&amp; zusammenführen ...</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber ...</translation>
    </message>
    <message>
        <source>Copy as image and adjust size</source>
        <translation>Als Bild kopieren und Größe anpassen</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Document Properties</source>
        <translation>Dokumenteigenschaften</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>Erste Seite</translation>
    </message>
    <message>
        <source>Previous Page</source>
        <translation>Vorherige Seite</translation>
    </message>
    <message>
        <source>Next Page</source>
        <translation>Nächste Seite</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Letzte Seite</translation>
    </message>
    <message>
        <source>Page number</source>
        <translation>Seitenzahl</translation>
    </message>
    <message>
        <source>Type a page number and press Enter to go to that page</source>
        <translation>Geben Sie eine Seitenzahl ein und drücken Sie die Eingabetaste, um zu dieser Seite zu wechseln</translation>
    </message>
    <message>
        <source>Copy as text</source>
        <translation>Als Text kopieren</translation>
    </message>
    <message>
        <source>Copy as image</source>
        <translation>Als Bild kopieren</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Rotate Counterclockwise</source>
        <translation>Gegen den Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Rotate Clockwise</source>
        <translation>Im Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Actual Size</source>
        <translation>Originalgröße</translation>
    </message>
    <message>
        <source>Fit Page</source>
        <translation>Ganze Seite</translation>
    </message>
    <message>
        <source>Fit Width</source>
        <translation>Seitenbreite</translation>
    </message>
    <message>
        <source>Send to Email</source>
        <translation>Per E-Mail senden</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Allgemeine Einstellungen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>File: N/A</source>
        <translation>Datei: –</translation>
    </message>
    <message>
        <source>The password was wrong. Try again.</source>
        <translation>Das Passwort war falsch. Versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>No printer is installed.</source>
        <translation>Es ist kein Drucker installiert.</translation>
    </message>
    <message>
        <source>The document could not be printed.</source>
        <translation>Das Dokument konnte nicht gedruckt werden.</translation>
    </message>
    <message>
        <source>The document could not be printed: %1.</source>
        <translation>Das Dokument konnte nicht gedruckt werden: %1.</translation>
    </message>
    <message>
        <source>Printed to %1.</source>
        <translation>In %1 gedruckt.</translation>
    </message>
    <message>
        <source>it could not be written</source>
        <translation>sie konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>No text found in the crop area; an empty file is saved to %1</source>
        <translation>Im Zuschneidebereich wurde kein Text gefunden; eine leere Datei wurde in %1 gespeichert</translation>
    </message>
    <message>
        <source>Text in crop area is saved to %1</source>
        <translation>Der Text im Zuschneidebereich wurde in %1 gespeichert</translation>
    </message>
    <message>
        <source>Image in crop area is saved to %1</source>
        <translation>Das Bild im Zuschneidebereich wurde in %1 gespeichert</translation>
    </message>
    <message>
        <source>Saved to %1.</source>
        <translation>In %1 gespeichert.</translation>
    </message>
    <message>
        <source>The crop area could not be written as PDF.</source>
        <translation>Der Zuschneidebereich konnte nicht als PDF geschrieben werden.</translation>
    </message>
    <message>
        <source>Saved %1.</source>
        <translation>%1 gespeichert.</translation>
    </message>
    <message>
        <source>the picture could not be written as GIF</source>
        <translation>das Bild konnte nicht als GIF geschrieben werden</translation>
    </message>
    <message>
        <source>the page could not be drawn</source>
        <translation>die Seite konnte nicht dargestellt werden</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 existiert bereits.
Möchten Sie die Datei ersetzen?</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>Speichern unter ...</translation>
    </message>
    <message>
        <source>%1 was not saved: %2.</source>
        <translation>%1 wurde nicht gespeichert: %2.</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <extracomment>a list of page numbers: &quot;3, 5 and 8&quot;</extracomment>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>Save Document As...</source>
        <translation>Dokument speichern unter ...</translation>
    </message>
    <message>
        <source>Processing Page %1 of %2  ...</source>
        <translation>Seite %1 von %2 wird verarbeitet ...</translation>
    </message>
    <message>
        <source>Processing ...</source>
        <translation>Verarbeitung läuft ...</translation>
    </message>
    <message>
        <source>%1 was not saved: %2</source>
        <translation>%1 wurde nicht gespeichert: %2</translation>
    </message>
    <message>
        <source>PDF document is saved to %1</source>
        <translation>Das PDF-Dokument wurde in %1 gespeichert</translation>
    </message>
    <message>
        <source>Page %1 could not be read and is left empty: %2</source>
        <translation>Seite %1 konnte nicht gelesen werden und bleibt leer: %2</translation>
    </message>
    <message>
        <source>Pages %1 could not be read and are left empty: %2</source>
        <translation>Die Seiten %1 konnten nicht gelesen werden und bleiben leer: %2</translation>
    </message>
    <message numerus="yes">
        <source>%n files of these names already exist, the first %1.
Do you want to replace them?</source>
        <translation>
            <numerusform>%n Datei dieses Namens existiert bereits: %1.
Möchten Sie sie ersetzen?</numerusform>
            <numerusform>%n Dateien dieser Namen existieren bereits, die erste ist %1.
Möchten Sie sie ersetzen?</numerusform>
        </translation>
    </message>
    <message>
        <source>Page %1 is too large for %2 dpi and is saved at %3 dpi.</source>
        <translation>Seite %1 ist für %2 dpi zu groß und wurde mit %3 dpi gespeichert.</translation>
    </message>
    <message>
        <source>Page %1 could not be saved: %2. The pages before it are saved to files [%3 ... %4].</source>
        <translation>Seite %1 konnte nicht gespeichert werden: %2. Die Seiten davor wurden in die Dateien [%3 ... %4] gespeichert.</translation>
    </message>
    <message>
        <source>All pages are saved to files [%1 ... %2].</source>
        <translation>Alle Seiten wurden in die Dateien [%1 ... %2] gespeichert.</translation>
    </message>
    <message>
        <source>Automatic Output is enabled, however, no output folder is specified.</source>
        <translation>Die automatische Ausgabe ist eingeschaltet, es ist jedoch kein Ausgabeordner angegeben.</translation>
    </message>
    <message>
        <source>Folder creation failed with error code %1.</source>
        <translation>Der Ordner konnte nicht angelegt werden (Fehlercode %1).</translation>
    </message>
    <message>
        <source>no document is open</source>
        <translation>es ist kein Dokument geöffnet</translation>
    </message>
    <message>
        <source>Created file %1</source>
        <translation>Datei %1 erstellt</translation>
    </message>
    <message>
        <source>No private temporary folder could be made in %1; nothing was sent.</source>
        <translation>In %1 konnte kein privater temporärer Ordner angelegt werden; es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>No file could be made in %1 (%2); nothing was sent.</source>
        <translation>In %1 konnte keine Datei angelegt werden (%2); es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>%1 is not installed.</source>
        <translation>%1 ist nicht installiert.</translation>
    </message>
    <message>
        <source>Connecting to %1 ...</source>
        <translation>Verbindung zu %1 wird hergestellt ...</translation>
    </message>
    <message>
        <source>%1 was not written: %2.</source>
        <translation>%1 wurde nicht geschrieben: %2.</translation>
    </message>
    <message>
        <source>%1 could not be started (%2); the picture is in %3.</source>
        <translation>%1 konnte nicht gestartet werden (%2); das Bild liegt in %3.</translation>
    </message>
    <message>
        <source>Connecting to email client software ...</source>
        <translation>Verbindung zum E-Mail-Programm wird hergestellt ...</translation>
    </message>
    <message>
        <source>xdg-email is not installed (package xdg-utils); the picture is in %1.</source>
        <translation>xdg-email ist nicht installiert (Paket xdg-utils); das Bild liegt in %1.</translation>
    </message>
    <message>
        <source>xdg-email could not be started (%1); the picture is in %2.</source>
        <translation>xdg-email konnte nicht gestartet werden (%1); das Bild liegt in %2.</translation>
    </message>
    <message>
        <source>The mail program could not be opened: %1; the picture is in %2.</source>
        <translation>Das E-Mail-Programm konnte nicht geöffnet werden: %1; das Bild liegt in %2.</translation>
    </message>
    <message>
        <source>xdg-email crashed</source>
        <translation>xdg-email ist abgestürzt</translation>
    </message>
    <message>
        <source>Send to %1 (%2)</source>
        <extracomment>%1 is a program on this machine, %2 the program the command stands in for</extracomment>
        <translation>An %1 senden (%2)</translation>
    </message>
    <message>
        <source>Send to %1</source>
        <extracomment>%1 is a program on this machine, named as the desktop names it</extracomment>
        <translation>An %1 senden</translation>
    </message>
    <message>
        <source>Text as &amp;laid out</source>
        <translation>Text im &amp;Layout</translation>
    </message>
    <message>
        <source>Text &amp;joined</source>
        <translation>Text &amp;verbunden</translation>
    </message>
    <message>
        <source>Text as &amp;table</source>
        <translation>Text als T&amp;abelle</translation>
    </message>
    <message>
        <source>More buttons</source>
        <translation>Weitere Knöpfe</translation>
    </message>
    <message>
        <source>Shows the toolbar&apos;s buttons that do not fit in the window</source>
        <translation>Zeigt die Knöpfe der Werkzeugleiste, die nicht in das Fenster passen</translation>
    </message>
</context>
<context>
    <name>TViewerDialogs</name>
    <message>
        <source>Printer Setup</source>
        <translation>Druckereinrichtung</translation>
    </message>
</context>
</TS>
