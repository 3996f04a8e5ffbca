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
    <name>CropPageRangeDialog</name>
    <message>
        <source>Save crop area of pages</source>
        <translation>Zuschnittbereich mehrerer Seiten speichern</translation>
    </message>
    <message>
        <source>Save the crop area of these pages, one file each:</source>
        <translation>Den Zuschnittbereich dieser Seiten speichern, je Seite eine Datei:</translation>
    </message>
    <message>
        <source>&amp;All pages</source>
        <translation>&amp;Alle Seiten</translation>
    </message>
    <message>
        <source>&amp;Odd pages</source>
        <translation>&amp;Ungerade Seiten</translation>
    </message>
    <message>
        <source>&amp;Even pages</source>
        <translation>&amp;Gerade Seiten</translation>
    </message>
    <message>
        <source>&amp;Pages from</source>
        <translation>&amp;Seiten von</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>Erste Seite</translation>
    </message>
    <message>
        <source>The first page of the range</source>
        <translation>Die erste Seite des Bereichs</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>Letzte Seite</translation>
    </message>
    <message>
        <source>The last page of the range</source>
        <translation>Die letzte Seite des Bereichs</translation>
    </message>
    <message>
        <source>to</source>
        <extracomment>Between the first and the last page of a range: &quot;Pages from [1] to [9]&quot;</extracomment>
        <translation>bis</translation>
    </message>
    <message>
        <source>Every page of the document</source>
        <translation>Jede Seite des Dokuments</translation>
    </message>
    <message>
        <source>Pages 1, 3, 5 and so on</source>
        <translation>Die Seiten 1, 3, 5 und so weiter</translation>
    </message>
    <message>
        <source>Pages 2, 4, 6 and so on</source>
        <translation>Die Seiten 2, 4, 6 und so weiter</translation>
    </message>
    <message>
        <source>The pages from the first to the last page given</source>
        <translation>Die Seiten von der ersten bis zur letzten angegebenen Seite</translation>
    </message>
    <message>
        <source>The folder the files are saved in</source>
        <translation>Der Ordner, in dem die Dateien gespeichert werden</translation>
    </message>
    <message>
        <source>&amp;Folder:</source>
        <translation>&amp;Ordner:</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Durchsuchen ...</translation>
    </message>
    <message>
        <source>Choose the folder the files are saved in</source>
        <translation>Den Ordner wählen, in dem die Dateien gespeichert werden</translation>
    </message>
    <message>
        <source>The name of each file; %p stands for its page number</source>
        <translation>Der Name jeder Datei; %p steht für ihre Seitenzahl</translation>
    </message>
    <message>
        <source>File &amp;names:</source>
        <translation>Datei&amp;namen:</translation>
    </message>
    <message>
        <source>%p: the page number</source>
        <extracomment>after the file names box: what %p in it means</extracomment>
        <translation>%p: die Seitenzahl</translation>
    </message>
    <message>
        <source>Choose the folder the files are saved in.</source>
        <translation>Wählen Sie den Ordner, in dem die Dateien gespeichert werden.</translation>
    </message>
    <message>
        <source>A % in the file names is %p (the page number) or %% (a percent sign).</source>
        <translation>Ein % in den Dateinamen ist %p (die Seitenzahl) oder %% (ein Prozentzeichen).</translation>
    </message>
    <message>
        <source>The file names are names of files in the folder: no / in them.</source>
        <translation>Die Dateinamen sind Namen von Dateien im Ordner: kein / darin.</translation>
    </message>
    <message>
        <source>The file names need %p for the page number.</source>
        <translation>Die Dateinamen brauchen %p für die Seitenzahl.</translation>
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
    <name>DesktopIntegration</name>
    <message>
        <source>%1 could not be started.</source>
        <translation>%1 konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>%1 did not finish.</source>
        <translation>%1 wurde nicht beendet.</translation>
    </message>
    <message>
        <source>%1 ended with code %2.</source>
        <extracomment>A program (%1) ended with an exit code (%2)</extracomment>
        <translation>%1 wurde mit Code %2 beendet.</translation>
    </message>
    <message>
        <source>%1 ended with code %2: %3</source>
        <extracomment>A program (%1) ended with an exit code (%2) and said why (%3)</extracomment>
        <translation>%1 wurde mit Code %2 beendet: %3</translation>
    </message>
    <message>
        <source>xdg-mime was not found (install xdg-utils).</source>
        <translation>xdg-mime wurde nicht gefunden (installieren Sie xdg-utils).</translation>
    </message>
    <message>
        <source>%1 could not be removed.</source>
        <translation>%1 konnte nicht entfernt werden.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written.</source>
        <translation>In den Ordner %1 kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>no program for it was found</source>
        <translation>es wurde kein Programm dafür gefunden</translation>
    </message>
    <message>
        <source>the program for it failed</source>
        <translation>das Programm dafür ist gescheitert</translation>
    </message>
    <message>
        <source>the opener ended with status %1</source>
        <translation>das Öffnen endete mit Status %1</translation>
    </message>
</context>
<context>
    <name>DocumentProperties</name>
    <message>
        <source>Security Method</source>
        <translation>Sicherheitsmethode</translation>
    </message>
    <message>
        <source>User Password</source>
        <translation>Benutzerpasswort</translation>
    </message>
    <message>
        <source>Master Password</source>
        <translation>Besitzerpasswort</translation>
    </message>
    <message>
        <source>Printing</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Changing the Document</source>
        <translation>Ändern des Dokuments</translation>
    </message>
    <message>
        <source>Content Copying or Extraction</source>
        <translation>Kopieren oder Entnehmen von Inhalt</translation>
    </message>
    <message>
        <source>Authoring Comments and Form Fields</source>
        <translation>Kommentieren und Formularfelder erstellen</translation>
    </message>
    <message>
        <source>Form Field Fill-in or Signing</source>
        <translation>Formularfelder ausfüllen oder signieren</translation>
    </message>
    <message>
        <source>Content Accessibility</source>
        <translation>Inhaltszugriff für Barrierefreiheit</translation>
    </message>
    <message>
        <source>Document Assembly</source>
        <translation>Zusammenstellen des Dokuments</translation>
    </message>
    <message>
        <source>Encryption Level</source>
        <translation>Verschlüsselungsstufe</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Adobe Standard Security</source>
        <translation>Adobe-Standardsicherheit</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>Fully Allowed</source>
        <translation>Uneingeschränkt erlaubt</translation>
    </message>
    <message>
        <source>Not Allowed</source>
        <translation>Nicht erlaubt</translation>
    </message>
    <message>
        <source>Allowed</source>
        <translation>Erlaubt</translation>
    </message>
    <message>
        <source>40-bit RC4 (Acrobat 3.x, 4.x)</source>
        <translation>40-Bit RC4 (Acrobat 3.x, 4.x)</translation>
    </message>
    <message>
        <source>128-bit RC4 (Acrobat 5.x)</source>
        <translation>128-Bit RC4 (Acrobat 5.x)</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Low Resolution</source>
        <translation>Niedrige Auflösung</translation>
    </message>
    <message>
        <source>Not Available</source>
        <translation>Nicht verfügbar</translation>
    </message>
    <message>
        <source>128-bit AES (Acrobat 7.x)</source>
        <translation>128-Bit AES (Acrobat 7.x)</translation>
    </message>
    <message>
        <source>256-bit AES (Acrobat 9.x)</source>
        <translation>256-Bit AES (Acrobat 9.x)</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Die Datei „%1“ kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Autor</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Thema</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Stichwörter</translation>
    </message>
    <message>
        <source>Creator</source>
        <translation>Erstellt mit</translation>
    </message>
    <message>
        <source>Producer</source>
        <translation>Erzeugt von</translation>
    </message>
    <message>
        <source>Created on</source>
        <translation>Erstellt am</translation>
    </message>
    <message>
        <source>Modified on</source>
        <translation>Geändert am</translation>
    </message>
    <message>
        <source>PDF Version</source>
        <translation>PDF-Version</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Speicherort</translation>
    </message>
    <message>
        <source>File Size</source>
        <translation>Dateigröße</translation>
    </message>
    <message>
        <source>%1KB(%2 Bytes)</source>
        <extracomment>The file&apos;s size in kilobytes (%1) and in bytes (%2)</extracomment>
        <translation>%1 KB (%2 Byte)</translation>
    </message>
    <message>
        <source>Page Size</source>
        <translation>Seitengröße</translation>
    </message>
    <message>
        <source>%1 x %2 in</source>
        <extracomment>The page&apos;s width and height in inches</extracomment>
        <translation>%1 × %2 Zoll</translation>
    </message>
    <message>
        <source>Total Page</source>
        <translation>Seitenzahl</translation>
    </message>
    <message>
        <source>Fast View</source>
        <translation>Schnelle Webanzeige</translation>
    </message>
    <message>
        <source>Encryption</source>
        <translation>Verschlüsselung</translation>
    </message>
    <message>
        <source>%1-bit encryption</source>
        <translation>%1-Bit-Verschlüsselung</translation>
    </message>
</context>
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
    <name>FlipReverseRotateLibrary</name>
    <message>
        <source>Rotate90:  Angle not positive multiple of 90 degrees</source>
        <translation>Drehen: Der Winkel ist kein positives Vielfaches von 90 Grad</translation>
    </message>
    <message>
        <source>Can Rotate90 only 24-bit bitmap</source>
        <translation>Drehen ist nur bei 24-Bit-Bildern möglich</translation>
    </message>
    <message>
        <source>Not enough memory to rotate the page</source>
        <translation>Nicht genügend Speicher, um die Seite zu drehen</translation>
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
    <name>TAboutBox</name>
    <message>
        <source>The program&apos;s name</source>
        <translation>Der Name des Programms</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Version: 3.5</source>
        <translation>Version: 3.5</translation>
    </message>
    <message>
        <source>Licensed under the &lt;a href=&quot;%1&quot;&gt;Apache License, Version 2.0&lt;/a&gt;</source>
        <translation>Lizenziert unter der &lt;a href=&quot;%1&quot;&gt;Apache-Lizenz, Version 2.0&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Opens the text of the licence in the web browser</source>
        <translation>Öffnet den Lizenztext im Webbrowser</translation>
    </message>
    <message>
        <source>Copyright (C) 2008-%1 Tesselby. All rights reserved.</source>
        <translation>Copyright (C) 2008–%1 Tesselby. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>Program icon</source>
        <translation>Programmsymbol</translation>
    </message>
    <message>
        <source>Click it to see the toolbar&apos;s pictures</source>
        <translation>Klicken Sie darauf, um die Bilder der Werkzeugleiste zu sehen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TAdjustDialog</name>
    <message>
        <source>This value should between 2 and 720</source>
        <translation>Dieser Wert muss zwischen 2 und 720 liegen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Cropping Options</source>
        <translation>Zuschnittoptionen</translation>
    </message>
    <message>
        <source>Select the options for your cropping area</source>
        <translation>Wählen Sie die Optionen für Ihren Zuschnittbereich</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Auflösung</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>Zoom Level</source>
        <translation>Zoomstufe</translation>
    </message>
    <message>
        <source>Dimension In Pixel</source>
        <translation>Größe in Pixeln</translation>
    </message>
    <message>
        <source>x</source>
        <extracomment>Between the width and the height in pixels: 1024 x 768</extracomment>
        <translation>×</translation>
    </message>
    <message>
        <source>Based on Width</source>
        <translation>Nach Breite</translation>
    </message>
    <message>
        <source>Based on Height</source>
        <translation>Nach Höhe</translation>
    </message>
    <message>
        <source>Resolution in DPI</source>
        <translation>Auflösung in DPI</translation>
    </message>
    <message>
        <source>The resolution of the picture, from 2 to 720 dots per inch</source>
        <translation>Die Auflösung des Bildes, von 2 bis 720 Punkten pro Zoll</translation>
    </message>
    <message>
        <source>Resolution slider</source>
        <translation>Auflösungsregler</translation>
    </message>
    <message>
        <source>Sets the resolution of the picture in dots per inch</source>
        <translation>Stellt die Auflösung des Bildes in Punkten pro Zoll ein</translation>
    </message>
    <message>
        <source>Zoom level in percent</source>
        <translation>Zoomstufe in Prozent</translation>
    </message>
    <message>
        <source>The size of the picture as a percentage of the page on the screen</source>
        <translation>Die Größe des Bildes in Prozent der Seite auf dem Bildschirm</translation>
    </message>
    <message>
        <source>Width in pixels</source>
        <translation>Breite in Pixeln</translation>
    </message>
    <message>
        <source>The width of the picture in pixels</source>
        <translation>Die Breite des Bildes in Pixeln</translation>
    </message>
    <message>
        <source>Height in pixels</source>
        <translation>Höhe in Pixeln</translation>
    </message>
    <message>
        <source>The height of the picture in pixels</source>
        <translation>Die Höhe des Bildes in Pixeln</translation>
    </message>
    <message>
        <source>by</source>
        <extracomment>Read between the width and the height in pixels</extracomment>
        <translation>mal</translation>
    </message>
    <message>
        <source>Separates the width from the height</source>
        <translation>Trennt die Breite von der Höhe</translation>
    </message>
    <message>
        <source>The height follows the width, keeping the area&apos;s proportions</source>
        <translation>Die Höhe folgt der Breite, die Proportionen des Bereichs bleiben erhalten</translation>
    </message>
    <message>
        <source>The width follows the height, keeping the area&apos;s proportions</source>
        <translation>Die Breite folgt der Höhe, die Proportionen des Bereichs bleiben erhalten</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>The picture as it will be copied or saved; drag it to see its other parts</source>
        <translation>Das Bild, wie es kopiert oder gespeichert wird; ziehen Sie es, um seine übrigen Teile zu sehen</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Drehen</translation>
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
        <source>Turns the picture a quarter turn</source>
        <translation>Dreht das Bild um eine Vierteldrehung</translation>
    </message>
    <message>
        <source>&amp;Copy to Clipboard</source>
        <translation>In die &amp;Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>&amp;Save to File</source>
        <translation>In Datei &amp;speichern</translation>
    </message>
    <message>
        <source>Quick &amp;Save to File</source>
        <translation>&amp;Schnellspeichern in Datei</translation>
    </message>
    <message>
        <source>Enter a valid number please</source>
        <translation>Bitte geben Sie eine gültige Zahl ein</translation>
    </message>
    <message>
        <source>This value should in percentage like 100% or 52% or 147%</source>
        <translation>Dieser Wert muss in Prozent angegeben werden, etwa 100% oder 52% oder 147%</translation>
    </message>
    <message>
        <source>A valid value for width is needed<byte value="xd"/>
</source>
        <translation>Für die Breite wird ein gültiger Wert benötigt<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>A valid value for height is needed<byte value="xd"/>
</source>
        <translation>Für die Höhe wird ein gültiger Wert benötigt<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>Processing ...</source>
        <translation>Wird verarbeitet …</translation>
    </message>
    <message>
        <source>The width and the height should be at least 1 pixel.</source>
        <translation>Breite und Höhe müssen mindestens 1 Pixel betragen.</translation>
    </message>
    <message>
        <source>This size is too small for the selected area.</source>
        <translation>Diese Größe ist für den gewählten Bereich zu klein.</translation>
    </message>
    <message>
        <source>The page cannot be drawn at %1 DPI; the largest possible is %2 DPI.</source>
        <translation>Die Seite kann nicht mit %1 DPI gezeichnet werden; höchstens möglich sind %2 DPI.</translation>
    </message>
    <message>
        <source>Cancelled by user.</source>
        <translation>Vom Benutzer abgebrochen.</translation>
    </message>
    <message>
        <source>The picture is made at the resolution given in dots per inch</source>
        <translation>Das Bild wird mit der angegebenen Auflösung in Punkten pro Zoll erzeugt</translation>
    </message>
    <message>
        <source>The picture is made at a percentage of its size on the screen</source>
        <translation>Das Bild wird in einem Prozentsatz seiner Größe auf dem Bildschirm erzeugt</translation>
    </message>
    <message>
        <source>The picture is made at the width and height given in pixels</source>
        <translation>Das Bild wird mit der angegebenen Breite und Höhe in Pixeln erzeugt</translation>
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
        <translation>&amp;Speichern unter ...</translation>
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
        <source>Fin&amp;d...</source>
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
        <source>The password was wrong. Try again.</source>
        <translation>Das Passwort war falsch. Versuchen Sie es erneut.</translation>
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
    <name>TSaveSendPrint</name>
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
        <source>Choose a folder for the crop areas</source>
        <translation>Einen Ordner für die Zuschnittbereiche wählen</translation>
    </message>
    <message>
        <source>There is no page in that range.</source>
        <translation>In diesem Bereich gibt es keine Seite.</translation>
    </message>
    <message>
        <source>The folder %1 could not be made.</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden.</translation>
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
        <source>Document Properties</source>
        <translation>Dokumenteigenschaften</translation>
    </message>
</context>
<context>
    <name>TSaveSettingsDialog</name>
    <message>
        <source>Sequence number</source>
        <translation>Laufende Nummer</translation>
    </message>
    <message>
        <source>Crop area coordinates</source>
        <translation>Koordinaten des Zuschnittbereichs</translation>
    </message>
    <message>
        <source>Text content in crop area</source>
        <translation>Textinhalt im Zuschnittbereich</translation>
    </message>
    <message>
        <source>PDF page number followed by sequence number</source>
        <translation>PDF-Seitenzahl, gefolgt von laufender Nummer</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>Datum und Uhrzeit</translation>
    </message>
    <message>
        <source>PDF page number followed by date and time</source>
        <translation>PDF-Seitenzahl, gefolgt von Datum und Uhrzeit</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Allgemeine Einstellungen</translation>
    </message>
    <message>
        <source>Show Tips of the Day on program startup</source>
        <translation>Tipps des Tages beim Programmstart anzeigen</translation>
    </message>
    <message>
        <source>Allow copying and saving enlarged or shrinked image in preview window</source>
        <translation>Kopieren und Speichern des vergrößerten oder verkleinerten Bildes im Vorschaufenster erlauben</translation>
    </message>
    <message>
        <source>Enable Quick Save (bypassing save-as dialog when Ctrl+S is triggered)</source>
        <extracomment>Keep &quot;Ctrl+S&quot;: it is replaced by the shortcut of Save As</extracomment>
        <translation>Schnellspeichern aktivieren (Ctrl+S speichert ohne den Dialog „Speichern unter“)</translation>
    </message>
    <message>
        <source>End lines of copied and saved text with CR LF (Windows line ends)</source>
        <translation>Zeilen kopierten und gespeicherten Textes mit CR LF beenden (Windows-Zeilenenden)</translation>
    </message>
    <message>
        <source>How the text of the crop area is laid out when it is copied or saved</source>
        <translation>Wie der Text des Zuschnittbereichs beim Kopieren oder Speichern angeordnet wird</translation>
    </message>
    <message>
        <source>Copy and save the crop area&apos;s text as</source>
        <translation>Text des Zuschnittbereichs kopieren und speichern als</translation>
    </message>
    <message>
        <source> pt</source>
        <extracomment>The unit of the padding: points</extracomment>
        <translation> pt</translation>
    </message>
    <message>
        <source>The margin, in points, that trimming leaves around the ink</source>
        <translation>Der Rand in Punkt, den das Beschneiden um die Druckfarbe lässt</translation>
    </message>
    <message>
        <source>Padding around the ink when the crop area is trimmed</source>
        <translation>Abstand um die Druckfarbe beim Beschneiden des Zuschnittbereichs</translation>
    </message>
    <message>
        <source>Quick Save Settings</source>
        <translation>Einstellungen für Schnellspeichern</translation>
    </message>
    <message>
        <source>The folder where Quick Save writes its files</source>
        <translation>Der Ordner, in den Schnellspeichern seine Dateien schreibt</translation>
    </message>
    <message>
        <source>Choose output folder</source>
        <translation>Ausgabeordner wählen</translation>
    </message>
    <message>
        <source>Chooses the folder where Quick Save writes its files</source>
        <translation>Wählt den Ordner, in den Schnellspeichern seine Dateien schreibt</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Ausgabeordner</translation>
    </message>
    <message>
        <source>File naming using</source>
        <translation>Dateibenennung nach</translation>
    </message>
    <message>
        <source>How Quick Save names its files</source>
        <translation>Wie Schnellspeichern seine Dateien benennt</translation>
    </message>
    <message>
        <source>The type of the files Quick Save writes</source>
        <translation>Der Typ der Dateien, die Schnellspeichern schreibt</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>Dateityp</translation>
    </message>
    <message>
        <source>Show result on status bar when Save operation completes</source>
        <translation>Ergebnis in der Statusleiste anzeigen, wenn das Speichern abgeschlossen ist</translation>
    </message>
    <message>
        <source>Play a sound when Save operation completes</source>
        <translation>Einen Klang abspielen, wenn das Speichern abgeschlossen ist</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Klang</translation>
    </message>
    <message>
        <source>The sound played when Quick Save completes: a sound of the desktop or a file</source>
        <translation>Der Klang nach dem Schnellspeichern: ein Klang der Arbeitsumgebung oder eine Datei</translation>
    </message>
    <message>
        <source>Choose sound file</source>
        <translation>Klangdatei wählen</translation>
    </message>
    <message>
        <source>Chooses a sound file to play when Quick Save completes</source>
        <translation>Wählt eine Klangdatei, die nach dem Schnellspeichern abgespielt wird</translation>
    </message>
    <message>
        <source>Test Sound</source>
        <translation>Klang testen</translation>
    </message>
    <message>
        <source>Text recognition languages</source>
        <translation>Sprachen der Texterkennung</translation>
    </message>
    <message>
        <source>The languages in which text is read from scanned pages; tick each one to use</source>
        <translation>Die Sprachen, in denen Text auf gescannten Seiten gelesen wird; haken Sie jede zu verwendende an</translation>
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
        <source>%1 (not installed)</source>
        <extracomment>A recognition language (%1) that the settings name but the system lacks</extracomment>
        <translation>%1 (nicht installiert)</translation>
    </message>
    <message>
        <source>Choose a folder to save selected crop area as image</source>
        <translation>Wählen Sie einen Ordner, um den gewählten Zuschnittbereich als Bild zu speichern</translation>
    </message>
    <message>
        <source>Wave File (*.wav);;MIDI File (*.mid)</source>
        <translation>Wave-Datei (*.wav);;MIDI-Datei (*.mid)</translation>
    </message>
    <message>
        <source>Please select a sound alias from the list.</source>
        <translation>Bitte wählen Sie einen Klang aus der Liste.</translation>
    </message>
    <message>
        <source>Set length</source>
        <translation>Länge festlegen</translation>
    </message>
    <message>
        <source>Length of filename: </source>
        <translation>Länge des Dateinamens: </translation>
    </message>
    <message>
        <source>A tip on using the program is shown each time it starts</source>
        <translation>Bei jedem Start wird ein Tipp zur Bedienung des Programms angezeigt</translation>
    </message>
    <message>
        <source>The preview of the adjust window offers to copy or save the picture at its new size</source>
        <translation>Die Vorschau im Anpassungsfenster bietet an, das Bild in seiner neuen Größe zu kopieren oder zu speichern</translation>
    </message>
    <message>
        <source>Save writes the crop area straight into the output folder, without asking for a name</source>
        <translation>Speichern schreibt den Zuschnittbereich direkt in den Ausgabeordner, ohne nach einem Namen zu fragen</translation>
    </message>
    <message>
        <source>Text for Windows programs ends its lines with CR LF instead of LF</source>
        <translation>Text für Windows-Programme beendet seine Zeilen mit CR LF statt LF</translation>
    </message>
    <message>
        <source>The status bar says where Quick Save wrote the file</source>
        <translation>Die Statusleiste zeigt, wohin Schnellspeichern die Datei geschrieben hat</translation>
    </message>
    <message>
        <source>A sound tells that Quick Save has written the file</source>
        <translation>Ein Klang meldet, dass Schnellspeichern die Datei geschrieben hat</translation>
    </message>
</context>
<context>
    <name>TShortcutSettingsDialog</name>
    <message>
        <source>Copy as text to clipboard</source>
        <translation>Als Text in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Copy as image to clipboard</source>
        <translation>Als Bild in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Copy image and adjust image size in preview window</source>
        <translation>Bild kopieren und Bildgröße im Vorschaufenster anpassen</translation>
    </message>
    <message>
        <source>Save as image or text file</source>
        <translation>Als Bild- oder Textdatei speichern</translation>
    </message>
    <message>
        <source>Send image as email attachment</source>
        <translation>Bild als E-Mail-Anhang senden</translation>
    </message>
    <message>
        <source>Send as image to Microsoft Word</source>
        <translation>Als Bild an Microsoft Word senden</translation>
    </message>
    <message>
        <source>Send as image to Microsoft PowerPoint</source>
        <translation>Als Bild an Microsoft PowerPoint senden</translation>
    </message>
    <message>
        <source>Send as image to Microsoft Excel</source>
        <translation>Als Bild an Microsoft Excel senden</translation>
    </message>
    <message>
        <source>Send as image to Microsoft Visio</source>
        <translation>Als Bild an Microsoft Visio senden</translation>
    </message>
    <message>
        <source>Send as image to Microsoft Publisher</source>
        <translation>Als Bild an Microsoft Publisher senden</translation>
    </message>
    <message>
        <source>Send as image to Adobe Photoshop</source>
        <translation>Als Bild an Adobe Photoshop senden</translation>
    </message>
    <message>
        <source>Send as image to Adobe Illustrator</source>
        <translation>Als Bild an Adobe Illustrator senden</translation>
    </message>
    <message>
        <source>Send as image to CorelDRAW</source>
        <translation>Als Bild an CorelDRAW senden</translation>
    </message>
    <message>
        <source>The shortcut of this operation: press the keys to change it</source>
        <translation>Das Tastenkürzel dieser Aktion: Drücken Sie die Tasten, um es zu ändern</translation>
    </message>
    <message>
        <source>Ctrl+O is in use by Open File operation.</source>
        <translation>Strg+O ist bereits der Aktion „Datei öffnen“ zugeordnet.</translation>
    </message>
    <message>
        <source>Ctrl+T is in use by Zoom To Ratio operation.</source>
        <translation>Strg+T ist bereits der Aktion „Zoomfaktor“ zugeordnet.</translation>
    </message>
    <message>
        <source>Ctrl+G is in use by Go To Page operation.</source>
        <translation>Strg+G ist bereits der Aktion „Gehe zu Seite“ zugeordnet.</translation>
    </message>
    <message>
        <source>Hotkey %1 is in use by two differnt operations.</source>
        <translation>Das Tastenkürzel %1 ist zwei verschiedenen Aktionen zugeordnet.</translation>
    </message>
    <message>
        <source>Hotkey Settings</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Define Hotkeys</source>
        <translation>Tastenkürzel festlegen</translation>
    </message>
    <message>
        <source>Switch the crop tool on or off</source>
        <translation>Zuschneidewerkzeug ein- oder ausschalten</translation>
    </message>
    <message>
        <source>Find text in the document</source>
        <translation>Text im Dokument suchen</translation>
    </message>
    <message>
        <source>Trim the crop area to its ink</source>
        <translation>Zuschnittbereich auf die Druckfarbe beschneiden</translation>
    </message>
    <message>
        <source>You may change the hotkey for each operation or restore its default key combination.</source>
        <translation>Sie können das Tastenkürzel jeder Aktion ändern oder ihre voreingestellte Tastenkombination wiederherstellen.</translation>
    </message>
    <message>
        <source>Use Default</source>
        <translation>Voreinstellungen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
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
    <name>TViewerDialogs</name>
    <message>
        <source>Printer Setup</source>
        <translation>Druckereinrichtung</translation>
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
    <name>TipsOfTheDay</name>
    <message>
        <source>How to open a PDF document for velomiring?</source>
        <translation>Wie öffne ich ein PDF-Dokument zum Zuschneiden?</translation>
    </message>
    <message>
        <source>1) Click File-&gt;Open... to open a PDF file</source>
        <translation>1) Klicken Sie auf Datei-&gt;Öffnen …, um eine PDF-Datei zu öffnen</translation>
    </message>
    <message>
        <source>2) Click the Velomira icon (scissors)</source>
        <translation>2) Klicken Sie auf das Velomira-Symbol (Schere)</translation>
    </message>
    <message>
        <source>3) Hold down your left mouse button, and draw a rectangle area</source>
        <translation>3) Ziehen Sie mit gedrückter linker Maustaste ein Rechteck auf</translation>
    </message>
    <message>
        <source>4) Make sure that the crop area is drawn from its top-left corner</source>
        <translation>4) Achten Sie darauf, den Zuschnittbereich von der oberen linken Ecke</translation>
    </message>
    <message>
        <source>    to bottom-right corner.</source>
        <translation>    zur unteren rechten Ecke aufzuziehen.</translation>
    </message>
    <message>
        <source>How to copy all text content from a PDF document?</source>
        <translation>Wie kopiere ich den gesamten Text aus einem PDF-Dokument?</translation>
    </message>
    <message>
        <source>1) Open your PDF file</source>
        <translation>1) Öffnen Sie Ihre PDF-Datei</translation>
    </message>
    <message>
        <source>2) Go to the page with your desired content</source>
        <translation>2) Gehen Sie zu der Seite mit dem gewünschten Inhalt</translation>
    </message>
    <message>
        <source>3) Click the Velomira icon to draw a rectangle area</source>
        <translation>3) Klicken Sie auf das Velomira-Symbol und ziehen Sie ein Rechteck auf,</translation>
    </message>
    <message>
        <source>    to include your desired text</source>
        <translation>    das den gewünschten Text umschließt</translation>
    </message>
    <message>
        <source>4) Ctrl+C to copy text in the area to clipboard</source>
        <translation>4) Strg+C kopiert den Text im Bereich in die Zwischenablage</translation>
    </message>
    <message>
        <source>How to crop a picture, photo, or graphics from a PDF page?</source>
        <translation>Wie schneide ich Bilder, Fotos oder Grafiken aus einer PDF-Seite aus?</translation>
    </message>
    <message>
        <source>2) Navigate to your desired graphics or image</source>
        <translation>2) Gehen Sie zu der gewünschten Grafik oder dem gewünschten Bild</translation>
    </message>
    <message>
        <source>    to include the graphical content</source>
        <translation>    das den grafischen Inhalt umschließt</translation>
    </message>
    <message>
        <source>4) Ctrl+X to copy the area as image to clipboard</source>
        <translation>4) Strg+X kopiert den Bereich als Bild in die Zwischenablage</translation>
    </message>
    <message>
        <source>How to crop out my desired photo and adjust its size?</source>
        <translation>Wie schneide ich ein Foto aus und passe seine Größe an?</translation>
    </message>
    <message>
        <source>2) Go to your desired photo, chart or other graphical element</source>
        <translation>2) Gehen Sie zu dem gewünschten Foto, Diagramm oder Grafikelement</translation>
    </message>
    <message>
        <source>    to include your desired photo</source>
        <translation>    das das gewünschte Foto umschließt</translation>
    </message>
    <message>
        <source>4) Ctrl+I</source>
        <translation>4) Strg+I</translation>
    </message>
    <message>
        <source>5) A preview window appears, you can enlarge or reduce the</source>
        <translation>5) Ein Vorschaufenster erscheint; darin können Sie die Größe</translation>
    </message>
    <message>
        <source>    photo by height, width, DPI, or zoom ratio</source>
        <translation>    des Fotos über Höhe, Breite, DPI oder Zoomfaktor ändern</translation>
    </message>
    <message>
        <source>6) Right-click on the preview area, and you can now copy the</source>
        <translation>6) Mit einem Rechtsklick in die Vorschau können Sie nun das</translation>
    </message>
    <message>
        <source>    photo to your clipboard or save it to a graphics file</source>
        <translation>    Foto in die Zwischenablage kopieren oder als Grafikdatei speichern</translation>
    </message>
    <message>
        <source>How can I rotate a full-page image or crop area?</source>
        <translation>Wie drehe ich ein ganzseitiges Bild oder einen Zuschnittbereich?</translation>
    </message>
    <message>
        <source>2) Navigate to your desired graphical element</source>
        <translation>2) Gehen Sie zu dem gewünschten Grafikelement</translation>
    </message>
    <message>
        <source>3) Click the Velomira icon, use your cursor to draw out</source>
        <translation>3) Klicken Sie auf das Velomira-Symbol und ziehen Sie mit dem Mauszeiger</translation>
    </message>
    <message>
        <source>    a rectangle around the area you want to crop</source>
        <translation>    ein Rechteck um den Bereich auf, den Sie ausschneiden möchten</translation>
    </message>
    <message>
        <source>5) A preview window appears, you can rotate the cropped image</source>
        <translation>5) Ein Vorschaufenster erscheint; darin können Sie das ausgeschnittene</translation>
    </message>
    <message>
        <source>    clockwise or counterclockwise</source>
        <translation>    Bild im oder gegen den Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>    picture to your clipboard or save it to an image file</source>
        <translation>    Bild in die Zwischenablage kopieren oder als Bilddatei speichern</translation>
    </message>
    <message>
        <source>How to copy graphics from a PDF file more quickly?</source>
        <translation>Wie kopiere ich Grafiken schneller aus einer PDF-Datei?</translation>
    </message>
    <message>
        <source>    graphics by height, width, DPI, or zoom ratio</source>
        <translation>    der Grafik über Höhe, Breite, DPI oder Zoomfaktor ändern</translation>
    </message>
    <message>
        <source>6) Click OK to close the window, and return to the main menu.</source>
        <translation>6) Klicken Sie auf OK, um das Fenster zu schließen und zurückzukehren.</translation>
    </message>
    <message>
        <source>7) Switch to other Windows applications such as Microsoft Word,</source>
        <translation>7) Wechseln Sie zu einer anderen Windows-Anwendung wie Microsoft Word,</translation>
    </message>
    <message>
        <source>    PowerPoint, or Adobe Photoshop, and paste with Ctrl+V</source>
        <translation>    PowerPoint oder Adobe Photoshop und fügen Sie mit Strg+V ein</translation>
    </message>
    <message>
        <source>8) You will see the enlarged or reduced graphics are copied</source>
        <translation>8) Sie sehen, dass die vergrößerte oder verkleinerte Grafik aus Ihrer</translation>
    </message>
    <message>
        <source>    from your PDF file and pasted into your Windows application.</source>
        <translation>    PDF-Datei kopiert und in Ihre Windows-Anwendung eingefügt wurde.</translation>
    </message>
    <message>
        <source>How to crop or save bypassing the Save-As dialog?</source>
        <translation>Wie schneide ich aus oder speichere ohne den Dialog „Speichern unter“?</translation>
    </message>
    <message>
        <source>1) Enable the Quick Save option in Options-&gt;General Settings...</source>
        <translation>1) Aktivieren Sie Schnellspeichern in Optionen-&gt;Allgemeine Einstellungen</translation>
    </message>
    <message>
        <source>2) Specify a folder to save cropped images or full-page images</source>
        <translation>2) Wählen Sie einen Ordner für ausgeschnittene oder ganzseitige Bilder</translation>
    </message>
    <message>
        <source>3) Specify an image format for output; it can be JPG, BMP, PNG,</source>
        <translation>3) Legen Sie ein Bildformat für die Ausgabe fest, etwa JPG, BMP, PNG,</translation>
    </message>
    <message>
        <source>    GIF, TIFF, EMF, WMF, EPS etc.</source>
        <translation>    GIF, TIFF, EMF, WMF, EPS usw.</translation>
    </message>
    <message>
        <source>4) Specify the file naming rule.</source>
        <translation>4) Legen Sie die Regel für die Dateinamen fest.</translation>
    </message>
    <message>
        <source>5) Choose how you will be notified when the Quick Save operation</source>
        <translation>5) Wählen Sie, wie Sie benachrichtigt werden, wenn das Schnellspeichern</translation>
    </message>
    <message>
        <source>    completes. Play a sound or notify you a line of text.</source>
        <translation>    abgeschlossen ist: mit einem Klang oder einer Textzeile.</translation>
    </message>
    <message>
        <source>7) You will notice that the menu item Save As... is now changed to</source>
        <translation>7) Sie werden bemerken, dass der Menüeintrag Speichern unter … nun</translation>
    </message>
    <message>
        <source>    Quick Save, and its button icon is tinted with two red lines.</source>
        <translation>    Schnellspeichern heißt und sein Knopf zwei rote Linien trägt.</translation>
    </message>
    <message>
        <source>8) Save your selection or full-page by Ctrl+S or pressing button.</source>
        <translation>8) Speichern Sie Auswahl oder ganze Seite mit Strg+S oder dem Knopf.</translation>
    </message>
    <message>
        <source>9) Find your Quick Save result in your specified folder.</source>
        <translation>9) Das Ergebnis des Schnellspeicherns finden Sie im festgelegten Ordner.</translation>
    </message>
    <message>
        <source>10) You can also choose to save yout PDF page as text file.</source>
        <translation>10) Sie können Ihre PDF-Seite auch als Textdatei speichern.</translation>
    </message>
    <message>
        <source>How to save the entire PDF document as full-page JPG images?</source>
        <translation>Wie speichere ich das ganze PDF-Dokument als ganzseitige JPG-Bilder?</translation>
    </message>
    <message>
        <source>1) Open a PDF document</source>
        <translation>1) Öffnen Sie ein PDF-Dokument</translation>
    </message>
    <message>
        <source>2) Go to File-&gt;Save Document As...</source>
        <translation>2) Wählen Sie Datei-&gt;Dokument speichern unter …</translation>
    </message>
    <message>
        <source>3) Choose JPG as the target file type</source>
        <translation>3) Wählen Sie JPG als Zieldateityp</translation>
    </message>
    <message>
        <source>4) Click Save button to confirm</source>
        <translation>4) Bestätigen Sie mit dem Knopf Speichern</translation>
    </message>
    <message>
        <source>You can also choose to save your PDF document as text file.</source>
        <translation>Sie können Ihr PDF-Dokument auch als Textdatei speichern.</translation>
    </message>
    <message>
        <source>How to change default hotkey definitions?</source>
        <translation>Wie ändere ich die voreingestellten Tastenkürzel?</translation>
    </message>
    <message>
        <source>1) Start Velomira software</source>
        <translation>1) Starten Sie Velomira</translation>
    </message>
    <message>
        <source>2) Go to the menu Options-&gt;Hotkey Settings...</source>
        <translation>2) Wählen Sie im Menü Optionen-&gt;Tastenkürzel …</translation>
    </message>
    <message>
        <source>3) Change the hotkey to the one of your preference</source>
        <translation>3) Ändern Sie das Tastenkürzel nach Ihren Wünschen</translation>
    </message>
    <message>
        <source>4) Click OK button to confirm</source>
        <translation>4) Bestätigen Sie mit dem Knopf OK</translation>
    </message>
    <message>
        <source>You can restore the default hotkeys at any time.</source>
        <translation>Sie können die voreingestellten Tastenkürzel jederzeit wiederherstellen.</translation>
    </message>
    <message>
        <source>How to send PDF page to a Microsoft Word window?</source>
        <translation>Wie sende ich eine PDF-Seite an ein Microsoft-Word-Fenster?</translation>
    </message>
    <message>
        <source>2) Go to the page that contains your desired content</source>
        <translation>2) Gehen Sie zu der Seite mit dem gewünschten Inhalt</translation>
    </message>
    <message>
        <source>3) Click the Send To Microsoft Word icon on the toolbar or</source>
        <translation>3) Klicken Sie in der Werkzeugleiste auf „An Microsoft Word senden“ oder</translation>
    </message>
    <message>
        <source>    click </source>
        <translation>    drücken Sie </translation>
    </message>
    <message>
        <source>4) You will see that your PDF page is transferred to Microsoft Word</source>
        <translation>4) Sie sehen, dass Ihre PDF-Seite als ganzseitiges Bild an Microsoft Word</translation>
    </message>
    <message>
        <source>    as a full-page image.</source>
        <translation>    übertragen wird.</translation>
    </message>
    <message>
        <source>The above operations apply to velomiring an area and sending only</source>
        <translation>Dasselbe gilt, wenn Sie mit Velomira einen Bereich ausschneiden und nur</translation>
    </message>
    <message>
        <source>this area to Microsoft Word.</source>
        <translation>diesen Bereich an Microsoft Word senden.</translation>
    </message>
    <message>
        <source>How to crop out a picture and use it in PowerPoint?</source>
        <translation>Wie schneide ich ein Bild aus und verwende es in PowerPoint?</translation>
    </message>
    <message>
        <source>2) Go to the page that contains your desired picture</source>
        <translation>2) Gehen Sie zu der Seite mit dem gewünschten Bild</translation>
    </message>
    <message>
        <source>3) Click the Velomira icon (scissors) on the toolbar</source>
        <translation>3) Klicken Sie in der Werkzeugleiste auf das Velomira-Symbol (Schere)</translation>
    </message>
    <message>
        <source>4) Click the Send To Microsoft PowerPoint icon on the toolbar or</source>
        <translation>4) Klicken Sie in der Werkzeugleiste auf „An PowerPoint senden“ oder</translation>
    </message>
    <message>
        <source>5) You will see that your picture is transferred to PowerPoint</source>
        <translation>5) Sie sehen, dass Ihr Bild an PowerPoint übertragen wird,</translation>
    </message>
    <message>
        <source>    as a new element on a new slide</source>
        <translation>    als neues Element auf einer neuen Folie</translation>
    </message>
    <message>
        <source>How to crop out a chart from PDF and send it as email attachment?</source>
        <translation>Wie schneide ich ein Diagramm aus und sende es als E-Mail-Anhang?</translation>
    </message>
    <message>
        <source>2) Navigate to your desired chart</source>
        <translation>2) Gehen Sie zu dem gewünschten Diagramm</translation>
    </message>
    <message>
        <source>4) Click the Send To Email icon on the toolbar or press </source>
        <translation>4) Klicken Sie in der Werkzeugleiste auf „E-Mail“ oder drücken Sie </translation>
    </message>
    <message>
        <source>    if you have not changed this key combination</source>
        <translation>    (sofern Sie diese Tastenkombination nicht geändert haben)</translation>
    </message>
    <message>
        <source>5) You will see that your email client software starts, and the</source>
        <translation>5) Sie sehen, dass Ihr E-Mail-Programm startet und das ausgeschnittene</translation>
    </message>
    <message>
        <source>    cropped-out chart is attached to a new email message.</source>
        <translation>    Diagramm an eine neue E-Mail angehängt ist.</translation>
    </message>
    <message>
        <source>How to designate my email client software and attachment type?</source>
        <translation>Wie lege ich mein E-Mail-Programm und den Typ des Anhangs fest?</translation>
    </message>
    <message>
        <source>1) Go to File-&gt;Email Settings...</source>
        <translation>1) Wählen Sie Datei-&gt;E-Mail-Einstellungen …</translation>
    </message>
    <message>
        <source>2) Choose your email client software</source>
        <translation>2) Wählen Sie Ihr E-Mail-Programm</translation>
    </message>
    <message>
        <source>3) Specify the file type for your attachment, PNG, JPG, GIF, TIF,</source>
        <translation>3) Legen Sie den Dateityp des Anhangs fest: PNG, JPG, GIF, TIF,</translation>
    </message>
    <message>
        <source>     EPS, EMF, WMF, or BMP</source>
        <translation>     EPS, EMF, WMF oder BMP</translation>
    </message>
    <message>
        <source>4) Click OK button to confirm your changes</source>
        <translation>4) Bestätigen Sie Ihre Änderungen mit dem Knopf OK</translation>
    </message>
    <message>
        <source>Question: Why TXT is not a supported attachment type?</source>
        <translation>Frage: Warum wird TXT als Anhang nicht unterstützt?</translation>
    </message>
    <message>
        <source>Answer: You can copy and paste your text. It&apos;s more flexible.</source>
        <translation>Antwort: Sie können Ihren Text kopieren und einfügen. Das ist flexibler.</translation>
    </message>
    <message>
        <source>How to avoid pop-up message after Save operation completes?</source>
        <translation>Wie vermeide ich die Meldung nach dem Speichern?</translation>
    </message>
    <message>
        <source>1) Go to the menu Options</source>
        <translation>1) Öffnen Sie das Menü Optionen</translation>
    </message>
    <message>
        <source>2) Enable the checkable option Silent Mode</source>
        <translation>2) Schalten Sie die Option Stiller Modus ein</translation>
    </message>
    <message>
        <source>Click it again so that the tick before Silent Mode will be removed,</source>
        <translation>Ein erneuter Klick entfernt den Haken vor Stiller Modus wieder,</translation>
    </message>
    <message>
        <source>and you will receive the pop-up message again whenever you Save.</source>
        <translation>und Sie erhalten die Meldung wieder bei jedem Speichern.</translation>
    </message>
    <message>
        <source>How to maximum the preview window each time it opens up?</source>
        <translation>Wie öffne ich das Vorschaufenster jedes Mal maximiert?</translation>
    </message>
    <message>
        <source>1) Go to the menu Window</source>
        <translation>1) Öffnen Sie das Menü Fenster</translation>
    </message>
    <message>
        <source>2) Enable the checkable option &apos;Maximize Preview Window&apos;</source>
        <translation>2) Schalten Sie die Option „Vorschaufenster maximieren“ ein</translation>
    </message>
    <message>
        <source>Click it again to revert the change.</source>
        <translation>Klicken Sie erneut darauf, um die Änderung rückgängig zu machen.</translation>
    </message>
    <message>
        <source>How to set Velomira as the default PDF reader?</source>
        <translation>Wie mache ich Velomira zum Standardprogramm für PDF-Dateien?</translation>
    </message>
    <message>
        <source>1) Go to the menu Tools-&gt;Associate PDF extension</source>
        <translation>1) Wählen Sie im Menü Extras-&gt;PDF-Dateien zuordnen</translation>
    </message>
    <message>
        <source>2) You will be notified of the result of the association</source>
        <translation>2) Sie erhalten eine Meldung über das Ergebnis der Zuordnung</translation>
    </message>
    <message>
        <source>3) If fail, you need to launch the program again but with elevated</source>
        <translation>3) Schlägt sie fehl, starten Sie das Programm erneut, aber mit erhöhten</translation>
    </message>
    <message>
        <source>    privilege (Right-click, and choose &apos;Run As Administrator&apos;)</source>
        <translation>    Rechten (Rechtsklick und „Als Administrator ausführen“ wählen)</translation>
    </message>
    <message>
        <source>How to maximum the Velomira window on program startup?</source>
        <translation>Wie starte ich das Velomira-Fenster maximiert?</translation>
    </message>
    <message>
        <source>2) Enable the checkable option &apos;Maximize Main Window&apos;</source>
        <translation>2) Schalten Sie die Option „Hauptfenster maximieren“ ein</translation>
    </message>
    <message>
        <source>How to set other program as default PDF reader?</source>
        <translation>Wie mache ich ein anderes Programm zum Standard für PDF-Dateien?</translation>
    </message>
    <message>
        <source>1) Right-click on any PDF file, and choose &apos;Open with...&apos;</source>
        <translation>1) Wählen Sie im Kontextmenü einer PDF-Datei „Öffnen mit …“</translation>
    </message>
    <message>
        <source>2) Click &apos;Choose default program...&apos;</source>
        <translation>2) Klicken Sie auf „Standardprogramm auswählen …“</translation>
    </message>
    <message>
        <source>3) Make sure that you have enabled the &apos;always&apos; option</source>
        <translation>3) Achten Sie darauf, dass die Option „immer“ eingeschaltet ist</translation>
    </message>
    <message>
        <source>4) Choose a program from the list</source>
        <translation>4) Wählen Sie ein Programm aus der Liste</translation>
    </message>
    <message>
        <source>5) Click OK to confirm</source>
        <translation>5) Bestätigen Sie mit OK</translation>
    </message>
    <message>
        <source>How to slide show a PDF document for my presentation?</source>
        <translation>Wie zeige ich ein PDF-Dokument als Diaschau für einen Vortrag?</translation>
    </message>
    <message>
        <source>1) Open a PDF file</source>
        <translation>1) Öffnen Sie eine PDF-Datei</translation>
    </message>
    <message>
        <source>2) Click Tools-&gt;Slide Show</source>
        <translation>2) Klicken Sie auf Extras-&gt;Diaschau</translation>
    </message>
    <message>
        <source>3) Press SPACE key on your keyboard to go to the next page</source>
        <translation>3) Drücken Sie die LEERTASTE, um zur nächsten Seite zu gehen</translation>
    </message>
    <message>
        <source>4) Press BACKSPACE key to go to the previous page</source>
        <translation>4) Drücken Sie die RÜCKTASTE, um zur vorigen Seite zu gehen</translation>
    </message>
    <message>
        <source>5) Click the last button on the toolbar to quit the show.</source>
        <translation>5) Der letzte Knopf der Werkzeugleiste beendet die Diaschau.</translation>
    </message>
    <message>
        <source>Keys for PDF page by page navigation</source>
        <translation>Tasten zum seitenweisen Blättern im PDF-Dokument</translation>
    </message>
    <message>
        <source>SPACE: Go to next page</source>
        <translation>LEERTASTE: Zur nächsten Seite</translation>
    </message>
    <message>
        <source>BACKSPACE: Go to previous page</source>
        <translation>RÜCKTASTE: Zur vorigen Seite</translation>
    </message>
    <message>
        <source>HOME: Go to first page</source>
        <translation>POS1: Zur ersten Seite</translation>
    </message>
    <message>
        <source>END: Go to last page</source>
        <translation>ENDE: Zur letzten Seite</translation>
    </message>
    <message>
        <source>ESC: Close window</source>
        <translation>ESC: Fenster schließen</translation>
    </message>
    <message>
        <source>INSERT: Zoom in</source>
        <translation>EINFG: Vergrößern</translation>
    </message>
    <message>
        <source>DELETE: Zoom out</source>
        <translation>ENTF: Verkleinern</translation>
    </message>
    <message>
        <source>Mouse scrolling for better page navigation</source>
        <translation>Mit dem Mausrad bequemer blättern</translation>
    </message>
    <message>
        <source>1) Open a multi-page PDF document</source>
        <translation>1) Öffnen Sie ein mehrseitiges PDF-Dokument</translation>
    </message>
    <message>
        <source>2) Click the scrollbar on the right side of the window</source>
        <translation>2) Klicken Sie auf die Bildlaufleiste am rechten Fensterrand</translation>
    </message>
    <message>
        <source>3) Use the scroll wheel on your mouse to navigate between pages</source>
        <translation>3) Blättern Sie mit dem Mausrad zwischen den Seiten</translation>
    </message>
    <message>
        <source>4) Page up and page down now become easy with your scroll wheel</source>
        <translation>4) Mit dem Mausrad geht es nun leicht seitenweise vor und zurück</translation>
    </message>
    <message>
        <source>Mouse Panning</source>
        <translation>Verschieben mit der Maus</translation>
    </message>
    <message>
        <source>2) Move your mouse cursor to the center point on your PDF page</source>
        <translation>2) Bewegen Sie den Mauszeiger in die Mitte Ihrer PDF-Seite</translation>
    </message>
    <message>
        <source>3) Press down your mouse&apos;s left button</source>
        <translation>3) Drücken Sie die linke Maustaste</translation>
    </message>
    <message>
        <source>4) Move your mouse up or down</source>
        <translation>4) Bewegen Sie die Maus nach oben oder unten</translation>
    </message>
    <message>
        <source>5) Release your mouse&apos;s left button</source>
        <translation>5) Lassen Sie die linke Maustaste los</translation>
    </message>
    <message>
        <source>6) In this way you pan across your current PDF page</source>
        <translation>6) So verschieben Sie die Ansicht der aktuellen PDF-Seite</translation>
    </message>
    <message>
        <source>7) Use the scroll wheel (the middle button) on your mouse if you</source>
        <translation>7) Verwenden Sie das Mausrad (die mittlere Taste), wenn Sie</translation>
    </message>
    <message>
        <source>    don&apos;t feel like to stay on the page any more.</source>
        <translation>    nicht mehr auf dieser Seite bleiben möchten.</translation>
    </message>
    <message>
        <source>How to hide status bar and tool bar?</source>
        <translation>Wie blende ich Statusleiste und Werkzeugleiste aus?</translation>
    </message>
    <message>
        <source>2) Select the bar that you want to hide</source>
        <translation>2) Wählen Sie die Leiste, die Sie ausblenden möchten</translation>
    </message>
    <message>
        <source>If you hide menu bar, next time you launch the software, menus</source>
        <translation>Wenn Sie die Menüleiste ausblenden, erscheinen die Menüs beim nächsten</translation>
    </message>
    <message>
        <source>still appear. You cannot hide it forever.</source>
        <translation>Start trotzdem wieder. Sie lässt sich nicht dauerhaft ausblenden.</translation>
    </message>
    <message>
        <source>How to send my cropped content to Adobe Illustrator</source>
        <translation>Wie sende ich ausgeschnittene Inhalte an Adobe Illustrator?</translation>
    </message>
    <message>
        <source>1) Crop out your desired graphical element</source>
        <translation>1) Schneiden Sie das gewünschte Grafikelement aus</translation>
    </message>
    <message>
        <source>2) Click the Send to Illustrator button or press </source>
        <translation>2) Klicken Sie auf „An Illustrator senden“ oder drücken Sie </translation>
    </message>
    <message>
        <source>If you do not see your cropped content in Adobe Illustrator,</source>
        <translation>Wenn Sie den ausgeschnittenen Inhalt in Adobe Illustrator nicht sehen,</translation>
    </message>
    <message>
        <source>you may launch Adobe Illustrator before launching Velomira.</source>
        <translation>starten Sie Adobe Illustrator vor Velomira.</translation>
    </message>
    <message>
        <source>Alternatively, you can upgrade your Adobe Illustrator to the latest.</source>
        <translation>Sie können Adobe Illustrator auch auf die neueste Version aktualisieren.</translation>
    </message>
    <message>
        <source>How to extract all images and pictures from PDF file?</source>
        <translation>Wie entnehme ich alle Bilder und Grafiken aus einer PDF-Datei?</translation>
    </message>
    <message>
        <source>1) Go to the menu Tools-&gt;Extract Document...</source>
        <translation>1) Wählen Sie im Menü Extras-&gt;Dokument entnehmen …</translation>
    </message>
    <message>
        <source>2) You will be directed to our business partner&apos;s software solutions.</source>
        <translation>2) Sie werden zu den Programmen unseres Geschäftspartners geleitet.</translation>
    </message>
    <message>
        <source>How to crop up a portion of a page and save it as PDF?</source>
        <translation>Wie schneide ich einen Teil einer Seite aus und speichere ihn als PDF?</translation>
    </message>
    <message>
        <source>1) Crop out the portion of your PDF page as an image</source>
        <translation>1) Schneiden Sie den Teil Ihrer PDF-Seite als Bild aus</translation>
    </message>
    <message>
        <source>2) Paste it into a word processor or graphics processor</source>
        <translation>2) Fügen Sie ihn in eine Textverarbeitung oder ein Grafikprogramm ein</translation>
    </message>
    <message>
        <source>3) Print the document or graphics to a virtual PDF printer</source>
        <translation>3) Drucken Sie Dokument oder Grafik auf einem virtuellen PDF-Drucker</translation>
    </message>
    <message>
        <source>Recommended PDF printer software for PDF creation,</source>
        <translation>Empfohlene PDF-Druckersoftware zum Erstellen von PDF-Dateien:</translation>
    </message>
    <message>
        <source>https://www.tesselby.com/pdf-printer/</source>
        <translation>https://www.tesselby.com/pdf-printer/</translation>
    </message>
    <message>
        <source>Command Line Operability</source>
        <translation>Aufruf über die Befehlszeile</translation>
    </message>
    <message>
        <source>The executable accepts only one parameter from the command line,</source>
        <translation>Das Programm nimmt auf der Befehlszeile nur einen Parameter an,</translation>
    </message>
    <message>
        <source>the PDF file name.</source>
        <translation>den Namen der PDF-Datei.</translation>
    </message>
    <message>
        <source>You can launch the software program like this,</source>
        <translation>Sie können das Programm so starten:</translation>
    </message>
    <message>
        <source>Velomirex.exe &quot;/home/user/Desktop/Annual Report.pdf&quot;</source>
        <translation>Velomirex.exe &quot;/home/user/Desktop/Annual Report.pdf&quot;</translation>
    </message>
    <message>
        <source>Useful hotkeys for PDF manipulation</source>
        <translation>Nützliche Tastenkürzel für PDF-Dokumente</translation>
    </message>
    <message>
        <source>CTRL+O: Open PDF document</source>
        <translation>STRG+O: PDF-Dokument öffnen</translation>
    </message>
    <message>
        <source>CTRL+P: Print PDF document</source>
        <translation>STRG+P: PDF-Dokument drucken</translation>
    </message>
    <message>
        <source>CTRL+G: Go to page</source>
        <translation>STRG+G: Gehe zu Seite</translation>
    </message>
    <message>
        <source>CTRL+T: Zoom to ratio</source>
        <translation>STRG+T: Zoomfaktor</translation>
    </message>
    <message>
        <source>How to convert multiple PDF files to images or text in batch?</source>
        <translation>Wie wandle ich viele PDF-Dateien auf einmal in Bilder oder Text um?</translation>
    </message>
    <message>
        <source>1) Go to the menu Tools-&gt;Batch Extraction Wizard...</source>
        <translation>1) Wählen Sie im Menü Extras-&gt;Assistent für Stapelentnahme …</translation>
    </message>
    <message>
        <source>How to hide Tips of the Day on program startup?</source>
        <translation>Wie schalte ich die Tipps des Tages beim Programmstart ab?</translation>
    </message>
    <message>
        <source>1) Go to Tools-&gt;General Settings...</source>
        <translation>1) Wählen Sie Extras-&gt;Allgemeine Einstellungen …</translation>
    </message>
    <message>
        <source>2) Uncheck the first option</source>
        <translation>2) Entfernen Sie den Haken vor der ersten Option</translation>
    </message>
    <message>
        <source>3) Click OK button to confirm</source>
        <translation>3) Bestätigen Sie mit dem Knopf OK</translation>
    </message>
    <message>
        <source>4) Quit the Velomira program</source>
        <translation>4) Beenden Sie Velomira</translation>
    </message>
    <message>
        <source>5) Launch the program again</source>
        <translation>5) Starten Sie das Programm erneut</translation>
    </message>
    <message>
        <source>Tips of the Day</source>
        <translation>Tipps des Tages</translation>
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
