/*
 * Fills the language table with the built-in German texts, one AddLanguageText call for each
 * section and key. The lookup key is the lowercased section followed by the lowercased key. A key
 * name such as Caption can therefore appear once in every section without clashing. The results of
 * the calls are ignored. On a table that is already filled, every call finds its key present and
 * keeps the stored text, so a second run changes nothing. Texts holding %1, %2 or %3 are templates
 * whose markers GetLanguageTextList fills with the caller's values in ascending order.
 */
#include "core/modLanguage.h"

// The built-in German texts. Entries are added section by section in table order; the
// section "misc" holds the texts shared by several windows. Line breaks inside a text
// are CR LF.

// clang-format off
void FillGermanLanguageTable() {
    // misc
    AddLanguageText(QStringLiteral("&OK"), QStringLiteral("ButtonOK"), QStringLiteral("misc"));
    // A lookup with an empty section lands in this misc section too, since lookupKey turns an
    // empty section into "misc".
    AddLanguageText(QStringLiteral("&Abbrechen"), QStringLiteral("ButtonCancel"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("&Schliessen"), QStringLiteral("ButtonClose"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("&Titel"), QStringLiteral("Title"), QStringLiteral("misc"));
    // Title and TitleNA form a pair: the plain key marks one letter with an & and its NA twin
    // holds the same word without it. URL, Rating, Description and Keywords follow the same
    // pattern.
    AddLanguageText(QStringLiteral("Titel"), QStringLiteral("TitleNA"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("U&RL"), QStringLiteral("URL"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("URL"), QStringLiteral("URLNA"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Be&wertung"), QStringLiteral("Rating"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Bewertung"), QStringLiteral("RatingNA"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("&Beschreibung"), QStringLiteral("Description"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Beschreibung"), QStringLiteral("DescriptionNA"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("&Stichworte"), QStringLiteral("Keywords"), QStringLiteral("misc"));
    // KeywordsWithHint keeps the & of Keywords and adds a hint in brackets. It is a separate key,
    // so changing one text leaves the other as it is.
    AddLanguageText(QStringLiteral("&Stichworte (durch Komma trennen)"), QStringLiteral("KeywordsWithHint"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Stichworte"), QStringLiteral("KeywordsNA"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Ordner"), QStringLiteral("Folder"), QStringLiteral("misc"));
    // Folder and Folders hold the same text under two keys. Both are stored, because
    // AddLanguageText rejects only a repeated key, never a repeated text.
    AddLanguageText(QStringLiteral("Ordner"), QStringLiteral("Folders"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Erstellt"), QStringLiteral("Created"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Bearbeitet"), QStringLiteral("Edited"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Zuletzt besucht"), QStringLiteral("LastVisited"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Letzte Prüfung"), QStringLiteral("LastCheck"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("HTTP Status"), QStringLiteral("HTTPCode"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Bookmark"), QStringLiteral("Bookmark"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Bookmarks"), QStringLiteral("Bookmarks"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Standardbrowser"), QStringLiteral("BrowserStandard"), QStringLiteral("misc"));
    // BrowserIE, BrowserNC and BrowserOP hold fixed names as plain text, without markers, so any
    // values passed with them are ignored.
    AddLanguageText(QStringLiteral("Internet Explorer"), QStringLiteral("BrowserIE"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Netscape Navigator"), QStringLiteral("BrowserNC"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Opera"), QStringLiteral("BrowserOP"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Gehe zu"), QStringLiteral("GoTo"), QStringLiteral("misc"));
    // AskSaveEntry holds only the question; its caption is the separate key AskSaveCaption, so the
    // two need two lookups.
    AddLanguageText(QStringLiteral("Der ausgewählte Eintrag wurde verändert. Wollen Sie die Änderungen speichern?"), QStringLiteral("AskSaveEntry"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Speichern?"), QStringLiteral("AskSaveCaption"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Wollen Sie den gewählten Eintrag wirklich löschen?"), QStringLiteral("AskDelete"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Der Ordner enthält Untereinträge. Wollen Sie den Ordner trotzdem löschen?"), QStringLiteral("AskDeleteWithSubitems"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Wollen Sie den ausgewählten Eintrag wirklich in den Papierkorb verschieben?"), QStringLiteral("AskMoveToTrash"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Sind Sie sicher, dass Sie den Papierkorb leeren wollen?"), QStringLiteral("AskEmptyTrash"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Sind Sie sicher, dass Sie diesen Ordner leeren wollen?"), QStringLiteral("AskEmptyFolder"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Es existiert bereits ein Eintrag mit diesem Titel. Trotzdem umbenennen?"), QStringLiteral("AskItemWithTitleExists"), QStringLiteral("misc"));
    // AskMerge holds one marker inside single quotes, and the quotes stay.
    // GetLanguageText("AskMerge", "misc", "News") returns the question with 'News' where '%1'
    // stood.
    AddLanguageText(QStringLiteral("In dem Zielordner existiert bereits ein Ordner mit dem Titel '%1'. Wollen Sie die beiden Ordner zusammenführen?"), QStringLiteral("AskMerge"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Import"), QStringLiteral("ImportCaption"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("&Importieren"), QStringLiteral("ButtonImport"), QStringLiteral("misc"));
    // The success text spans two lines, and the escaped quotes put double quotes into the stored
    // text around the word of the close button.
    AddLanguageText(QStringLiteral("Der Import ist abgeschlossen.\r\nSie können noch weitere Bookmarks importieren oder mit \"Schliessen\" zum Hauptfenster zurückkehren."), QStringLiteral("ImportSucess"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Importieren nach:"), QStringLiteral("ImportTo"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Importieren aus Datei:"), QStringLiteral("ImportFromFile"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Export"), QStringLiteral("ExportCaption"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("&Exportieren"), QStringLiteral("ButtonExport"), QStringLiteral("misc"));
    // ExportSucess mirrors ImportSucess with the export wording. A lookup must spell both keys
    // exactly as they stand here, apart from case.
    AddLanguageText(QStringLiteral("Der Export ist abgeschlossen.\r\nSie können noch weitere Bookmarks exportieren oder mit \"Schliessen\" zum Hauptfenster zurückkehren."), QStringLiteral("ExportSucess"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Zu exportierendes Verzeichnis"), QStringLiteral("ExportWhatDirectory"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Exportieren in Datei:"), QStringLiteral("ExportToFile"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Exportierte Bookmarks. Erstellt mit Linkhort (https://linkhort.example)"), QStringLiteral("ExportGeneratedBy"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Bookmarks"), QStringLiteral("DBMainFolder"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Papierkorb"), QStringLiteral("DBTrash"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Neuer Ordner"), QStringLiteral("DBNewFolder"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Neuer Bookmark"), QStringLiteral("DBNewBookmark"), QStringLiteral("misc"));
    // Each filter text is a "|"-separated list of label and pattern pairs, with ";" between
    // several patterns. FilterLKH holds two pairs, one for *.lkh and one for *.*, while
    // FilterNetscape pairs its label with *.htm;*.html.
    AddLanguageText(QStringLiteral("Linkhort Datenbank (*.lkh)|*.lkh|Alle Dateien (*.*)|*.*"), QStringLiteral("FilterLKH"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Netscape Bookmark-Datei (*.htm;*.html)|*.htm;*.html|Alle Dateien (*.*)|*.*"), QStringLiteral("FilterNetscape"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Opera Hotlist (*.adr)|*.adr|Alle Dateien (*.*)|*.*"), QStringLiteral("FilterOpera"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("XBEL-Datei (*.xbel;*.xml)|*.xbel;*.xml|Alle Dateien (*.*)|*.*"), QStringLiteral("FilterXBEL"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("HTML-Dateien (*.htm;*.html)|*.htm;*.html|Alle Dateien (*.*)|*.*"), QStringLiteral("FilterHTML"), QStringLiteral("misc"));
    // The three program filters share one text, a single pair whose pattern * matches any file
    // name.
    AddLanguageText(QStringLiteral("Programme (*)|*"), QStringLiteral("FilterIEEXE"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Programme (*)|*"), QStringLiteral("FilterNetscapeEXE"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Programme (*)|*"), QStringLiteral("FilterOperaEXE"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Zertifikate (*.pem;*.crt)|*.pem;*.crt|Alle Dateien (*.*)|*.*"), QStringLiteral("FilterPEM"), QStringLiteral("misc"));
    // PopupGoTo repeats the text of GoTo under its own key, so the two can be changed apart.
    AddLanguageText(QStringLiteral("Aufrufen"), QStringLiteral("PopupCall"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Gehe zu"), QStringLiteral("PopupGoTo"), QStringLiteral("misc"));
    AddLanguageText(QStringLiteral("Löschen"), QStringLiteral("PopupDelete"), QStringLiteral("misc"));

    // cErrors
    AddLanguageText(QStringLiteral("Fehler"), QStringLiteral("Caption"), QStringLiteral("cErrors"));
    // WithNumber takes the error number as its one value. Each value passes through QVariant's
    // toString, so an int such as 53 turns %1 into "53".
    AddLanguageText(QStringLiteral("Es ist der Fehler mit der Nummer %1 aufgetreten. Bitte verständigen Sie den Programm-Autor."), QStringLiteral("WithNumber"), QStringLiteral("cErrors"));
    AddLanguageText(QStringLiteral("Sie haben keinen Ordner angegeben, in den die neuen Bookmarks importiert werden soll. Bitte wählen Sie einen Ordner aus."), QStringLiteral("NoImportFolder"), QStringLiteral("cErrors"));
    AddLanguageText(QStringLiteral("Das Verzeichnis konnte nicht angelegt werden."), QStringLiteral("FolderNotCreated"), QStringLiteral("cErrors"));
    // FileNotFound and FolderNotFound put their %1 inside literal double quotes, so a path given
    // as the value appears quoted in the message.
    AddLanguageText(QStringLiteral("Die Datei \"%1\" wurde nicht gefunden!"), QStringLiteral("FileNotFound"), QStringLiteral("cErrors"));
    AddLanguageText(QStringLiteral("Der Ordner \"%1\" wurde nicht gefunden!"), QStringLiteral("FolderNotFound"), QStringLiteral("cErrors"));
    AddLanguageText(QStringLiteral("Die angegebene Datei ist keine gültige Bookmark-Datei. Bitte wählen Sie eine andere Datei aus."), QStringLiteral("NoValidLKHFile"), QStringLiteral("cErrors"));
    // Texts without markers come back unchanged even when a caller passes values, because replace
    // finds no %n to fill.
    AddLanguageText(QStringLiteral("Die Datenbank konnte nicht exklusiv geöffnet werden!"), QStringLiteral("DBExclusive"), QStringLiteral("cErrors"));
    AddLanguageText(QStringLiteral("Linkhort konnte nicht so eingerichtet werden, dass er automatisch startet. Bitte erstelle selbst einen Eintrag im Autostart-Ordner."), QStringLiteral("AutoStart"), QStringLiteral("cErrors"));

    // frmAbout
    AddLanguageText(QStringLiteral("Über Linkhort"), QStringLiteral("Caption"), QStringLiteral("frmAbout"));
    // frmAbout keeps its short labels under keys starting with lbl and its longer paragraphs under
    // plain keys; both are looked up the same way.
    AddLanguageText(QStringLiteral("Infos"), QStringLiteral("lblInfos"), QStringLiteral("frmAbout"));
    AddLanguageText(QStringLiteral("Dank"), QStringLiteral("lblCredits"), QStringLiteral("frmAbout"));
    AddLanguageText(QStringLiteral("Die Autoren"), QStringLiteral("lblTheAuthor"), QStringLiteral("frmAbout"));
    AddLanguageText(QStringLiteral("Spenden"), QStringLiteral("lblCharity"), QStringLiteral("frmAbout"));
    AddLanguageText(QStringLiteral("Linkhort wird vom Linkhort-Team entwickelt."), QStringLiteral("Author"), QStringLiteral("frmAbout"));
    AddLanguageText(QStringLiteral("Website: https://linkhort.example"), QStringLiteral("Website"), QStringLiteral("frmAbout"));
    AddLanguageText(QStringLiteral("Versionsgeschichte"), QStringLiteral("History"), QStringLiteral("frmAbout"));
    AddLanguageText(QStringLiteral("Linkhort ist Freeware und darf kostenlos benutzt und weitergegeben werden."), QStringLiteral("Freeware"), QStringLiteral("frmAbout"));
    AddLanguageText(QStringLiteral("Fragen, Fehlerberichte und Vorschläge erreichen das Linkhort-Team über die Website oder das Menü \"Feedback\"."), QStringLiteral("Support"), QStringLiteral("frmAbout"));
    AddLanguageText(QStringLiteral("Vielen Dank an alle, die mit Ideen, Tests und Fehlerberichten zu Linkhort beigetragen haben."), QStringLiteral("Credits"), QStringLiteral("frmAbout"));
    AddLanguageText(QStringLiteral("Linkhort"), QStringLiteral("ProgrammTitle"), QStringLiteral("frmAbout"));
    // Version has a single marker, so the value "beta" gives "Version beta".
    AddLanguageText(QStringLiteral("Version %1"), QStringLiteral("Version"), QStringLiteral("frmAbout"));
    AddLanguageText(QStringLiteral("Wenn Ihnen Linkhort gefällt, unterstützen Sie bitte mit einer Spende eine gemeinnützige Organisation Ihrer Wahl."), QStringLiteral("Charity"), QStringLiteral("frmAbout"));

    // frmBookmarkEigenschaften
    AddLanguageText(QStringLiteral("Eigenschaften"), QStringLiteral("Caption"), QStringLiteral("frmBookmarkEigenschaften"));

    // frmCheckLinks
    AddLanguageText(QStringLiteral("Links prüfen"), QStringLiteral("Caption"), QStringLiteral("frmCheckLinks"));
    AddLanguageText(QStringLiteral("Zu prüfende Links:"), QStringLiteral("LinksToCheck"), QStringLiteral("frmCheckLinks"));
    AddLanguageText(QStringLiteral("Unterordner prüfen"), QStringLiteral("IncludeSubfolders"), QStringLiteral("frmCheckLinks"));
    AddLanguageText(QStringLiteral("Ungültige Links verschieben"), QStringLiteral("MoveInvalidBookmarks"), QStringLiteral("frmCheckLinks"));
    AddLanguageText(QStringLiteral("Verschieben nach:"), QStringLiteral("MoveTo"), QStringLiteral("frmCheckLinks"));
    AddLanguageText(QStringLiteral("(Kein Ordner angegeben)"), QStringLiteral("NoFolderSpecified"), QStringLiteral("frmCheckLinks"));
    AddLanguageText(QStringLiteral("Anzahl der zeitgleichen Abfragen:"), QStringLiteral("ConcurrentThreads"), QStringLiteral("frmCheckLinks"));
    // This Timeout and the Timeout of CheckLinksStatus are two entries, because the section is
    // part of the lookup key. This one labels a field of seconds, and the other names a status.
    AddLanguageText(QStringLiteral("Zeitlimit in Sekunden:"), QStringLiteral("Timeout"), QStringLiteral("frmCheckLinks"));
    AddLanguageText(QStringLiteral("Weiterleitungen anpassen"), QStringLiteral("CorrectRedirects"), QStringLiteral("frmCheckLinks"));
    // Start marks its second letter with an &; the frmCheckLinks labels above carry none.
    AddLanguageText(QStringLiteral("S&tarten"), QStringLiteral("Start"), QStringLiteral("frmCheckLinks"));

    // CheckLinksStatus: what a checked link's status means; "...Text" describes one link (%1: its status)
    AddLanguageText(QStringLiteral("In Ordnung"), QStringLiteral("Ok"), QStringLiteral("CheckLinksStatus"));
    // Each status has a plain key and a key ending in Text, and the two can hold different words,
    // as Ok and OkText do.
    AddLanguageText(QStringLiteral("Ok"), QStringLiteral("OkText"), QStringLiteral("CheckLinksStatus"));
    // GroupClientError, and GroupNetwork further down, have no Text twin, unlike the statuses
    // listed under them.
    AddLanguageText(QStringLiteral("Client-Fehler (4xx)"), QStringLiteral("GroupClientError"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Nicht gefunden (404)"), QStringLiteral("NotFound"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Nicht gefunden (404)"), QStringLiteral("NotFoundText"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Entfernt (410)"), QStringLiteral("Gone"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Entfernt (410)"), QStringLiteral("GoneText"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Zugriff verweigert (401, 403)"), QStringLiteral("Forbidden"), QStringLiteral("CheckLinksStatus"));
    // Only the Text keys of statuses that show a code hold %1. With 403, ForbiddenText reads
    // "Zugriff verweigert (403)", while its plain twin lists both codes literally.
    AddLanguageText(QStringLiteral("Zugriff verweigert (%1)"), QStringLiteral("ForbiddenText"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Andere Client-Fehler"), QStringLiteral("ClientError"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Client-Fehler (%1)"), QStringLiteral("ClientErrorText"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Server-Fehler (5xx)"), QStringLiteral("ServerError"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Server-Fehler (%1)"), QStringLiteral("ServerErrorText"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Netzwerk"), QStringLiteral("GroupNetwork"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Servername unbekannt"), QStringLiteral("HostNotFound"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Servername unbekannt"), QStringLiteral("HostNotFoundText"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Verbindung abgelehnt"), QStringLiteral("Refused"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Verbindung abgelehnt"), QStringLiteral("RefusedText"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("TLS-Zertifikat nicht vertrauenswürdig"), QStringLiteral("Tls"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("TLS-Zertifikat nicht vertrauenswürdig"), QStringLiteral("TlsText"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Zeitüberschreitung"), QStringLiteral("Timeout"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Zeitüberschreitung"), QStringLiteral("TimeoutText"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Weiterleitung ohne Ende"), QStringLiteral("Redirect"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Weiterleitung ohne Ende (%1)"), QStringLiteral("RedirectText"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Unbekannt"), QStringLiteral("Unknown"), QStringLiteral("CheckLinksStatus"));
    // UnknownText and NotCheckedText begin in lower case, unlike their plain twins; the table
    // keeps every text exactly as given.
    AddLanguageText(QStringLiteral("unbekannt (%1)"), QStringLiteral("UnknownText"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("Nicht geprüft"), QStringLiteral("NotChecked"), QStringLiteral("CheckLinksStatus"));
    AddLanguageText(QStringLiteral("nicht geprüft"), QStringLiteral("NotCheckedText"), QStringLiteral("CheckLinksStatus"));
    // frmSendMail: sending a folder's links
    AddLanguageText(QStringLiteral("&Unterordner einbeziehen"), QStringLiteral("IncludeSubfolders"), QStringLiteral("frmSendMail"));
    // Because the section is part of the key, the IncludeSubfolders of frmSendMail is separate
    // from the frmCheckLinks key of the same name, and only the frmSendMail text carries an &.
    AddLanguageText(QStringLiteral("Die Nachricht wurde geändert. Soll sie neu aus den Links erstellt werden? Ihre Änderungen gehen dabei verloren."), QStringLiteral("AskRebuildMessage"), QStringLiteral("frmSendMail"));
    AddLanguageText(QStringLiteral("Das Senden wurde abgebrochen."), QStringLiteral("SendCancelled"), QStringLiteral("frmSendMail"));

    // frmDublettenkontrolle
    AddLanguageText(QStringLiteral("Dublettenkontrolle"), QStringLiteral("Caption"), QStringLiteral("frmDublettenkontrolle"));
    AddLanguageText(QStringLiteral("&Prüfen"), QStringLiteral("ButtonCheck"), QStringLiteral("frmDublettenkontrolle"));
    // CompareType keeps the spaces around its word; AddLanguageText stores texts as given, spaces
    // included.
    AddLanguageText(QStringLiteral(" Vergleichsart "), QStringLiteral("CompareType"), QStringLiteral("frmDublettenkontrolle"));
    AddLanguageText(QStringLiteral("Exakt"), QStringLiteral("Exact"), QStringLiteral("frmDublettenkontrolle"));
    // This Folders is a different entry from the Folders in misc and holds different words.
    AddLanguageText(QStringLiteral("Gleicher Pfad"), QStringLiteral("Folders"), QStringLiteral("frmDublettenkontrolle"));

    // frmExportInternetExplorer
    AddLanguageText(QStringLiteral("Nach Internet Explorer exportieren"), QStringLiteral("Caption"), QStringLiteral("frmExportInternetExplorer"));
    AddLanguageText(QStringLiteral("Neues Verzeichnis:"), QStringLiteral("NewFolder"), QStringLiteral("frmExportInternetExplorer"));
    AddLanguageText(QStringLiteral("Verzeichnis erstellen"), QStringLiteral("CreateFolder"), QStringLiteral("frmExportInternetExplorer"));
    // ExportToFolder, NewFolder and CreateFolder belong to frmExportInternetExplorer alone; the
    // misc section has no keys with these names.
    AddLanguageText(QStringLiteral("Exportieren in Ordner:"), QStringLiteral("ExportToFolder"), QStringLiteral("frmExportInternetExplorer"));

    // frmExportNetscape
    AddLanguageText(QStringLiteral("Nach Netscape exportieren"), QStringLiteral("Caption"), QStringLiteral("frmExportNetscape"));

    // frmExportOpera
    AddLanguageText(QStringLiteral("Nach Opera exportieren"), QStringLiteral("Caption"), QStringLiteral("frmExportOpera"));

    // frmFind
    AddLanguageText(QStringLiteral("Suchen"), QStringLiteral("Caption"), QStringLiteral("frmFind"));
    AddLanguageText(QStringLiteral("Suchbegriff:"), QStringLiteral("FindWhat"), QStringLiteral("frmFind"));
    AddLanguageText(QStringLiteral("Suchen in:"), QStringLiteral("LookIn"), QStringLiteral("frmFind"));
    AddLanguageText(QStringLiteral("(Alle Bookmarks)"), QStringLiteral("AllBookmarks"), QStringLiteral("frmFind"));
    AddLanguageText(QStringLiteral("S&uchen"), QStringLiteral("ButtonSearch"), QStringLiteral("frmFind"));
    AddLanguageText(QStringLiteral("Suchoptionen"), QStringLiteral("SearchOptions"), QStringLiteral("frmFind"));
    AddLanguageText(QStringLiteral("Welche Felder:"), QStringLiteral("Fields"), QStringLiteral("frmFind"));
    AddLanguageText(QStringLiteral("Typ:"), QStringLiteral("Type"), QStringLiteral("frmFind"));
    AddLanguageText(QStringLiteral("Suchergebnis:"), QStringLiteral("Result"), QStringLiteral("frmFind"));
    AddLanguageText(QStringLiteral("(Es wurden zu viele Einträge gefunden)"), QStringLiteral("TooMuchResults"), QStringLiteral("frmFind"));
    AddLanguageText(QStringLiteral("(Es wurden keine passenden Einträge gefunden)"), QStringLiteral("NoResults"), QStringLiteral("frmFind"));

    // frmFTPProgress: a file on its way to or from a server
    AddLanguageText(QStringLiteral("%1 von %2 (%3 %)"), QStringLiteral("TransferOf"), QStringLiteral("frmFTPProgress"));
    // Markers are filled in ascending order. In TransferOf the %3 is filled third, and the lone %
    // before the bracket, followed by no digit, stays as written: 5, 10 and 50 give "5 von 10 (50
    // %)".
    AddLanguageText(QStringLiteral("%1 übertragen"), QStringLiteral("TransferBytes"), QStringLiteral("frmFTPProgress"));
    AddLanguageText(QStringLiteral("noch etwa %1 s"), QStringLiteral("TimeLeftSeconds"), QStringLiteral("frmFTPProgress"));
    // TimeLeftMinutes takes two values, the minutes and then the seconds: 2 and 5 give "noch etwa
    // 2 min 5 s".
    AddLanguageText(QStringLiteral("noch etwa %1 min %2 s"), QStringLiteral("TimeLeftMinutes"), QStringLiteral("frmFTPProgress"));

    // frmGetPassword
    AddLanguageText(QStringLiteral("Kennwort eingeben"), QStringLiteral("Caption"), QStringLiteral("frmGetPassword"));
    AddLanguageText(QStringLiteral("Diese Datenbank ist gegen unberechtigten Zugriff geschützt. Geben Sie bitte das Kennwort ein:"), QStringLiteral("Message"), QStringLiteral("frmGetPassword"));
    // WrongPassword exists both here and under frmPasswortschutz with different texts; the section
    // passed to the lookup decides which one is returned.
    AddLanguageText(QStringLiteral("Das angegebene Passwort ist falsch. Die Datenbank konnte nicht geöffnet werden."), QStringLiteral("WrongPassword"), QStringLiteral("frmGetPassword"));

    // frmImportHTML
    AddLanguageText(QStringLiteral("URLs aus HTML-Datei importieren"), QStringLiteral("Caption"), QStringLiteral("frmImportHTML"));
    AddLanguageText(QStringLiteral("Internet"), QStringLiteral("Internet"), QStringLiteral("frmImportHTML"));
    // Internet and Local name the two sources this import offers and hold no markers.
    AddLanguageText(QStringLiteral("Lokale Datei"), QStringLiteral("Local"), QStringLiteral("frmImportHTML"));

    // frmImportInternetExplorer
    AddLanguageText(QStringLiteral("Internet Explorer-Favoriten importieren"), QStringLiteral("Caption"), QStringLiteral("frmImportInternetExplorer"));
    AddLanguageText(QStringLiteral("Zu importierendes Verzeichnis:"), QStringLiteral("ImportFrom"), QStringLiteral("frmImportInternetExplorer"));
    // The brackets are part of the text NoFavoritesInFolder, as they are in the other bracketed
    // placeholder texts.
    AddLanguageText(QStringLiteral("(Keine Favoriten im Ordner)"), QStringLiteral("NoFavoritesInFolder"), QStringLiteral("frmImportInternetExplorer"));

    // frmImportXBEL, frmExportXBEL
    AddLanguageText(QStringLiteral("XBEL-Lesezeichen importieren"), QStringLiteral("Caption"), QStringLiteral("frmImportXBEL"));
    // frmImportXBEL and frmExportXBEL each hold one Caption. They are stored under different keys
    // because the section names differ.
    AddLanguageText(QStringLiteral("Nach XBEL exportieren"), QStringLiteral("Caption"), QStringLiteral("frmExportXBEL"));
    // frmImportNetscape
    AddLanguageText(QStringLiteral("Netscape-Bookmarks importieren"), QStringLiteral("Caption"), QStringLiteral("frmImportNetscape"));

    // frmImportOpera
    AddLanguageText(QStringLiteral("Opera-Hotlist importieren"), QStringLiteral("Caption"), QStringLiteral("frmImportOpera"));

    // frmImportLinkhort
    AddLanguageText(QStringLiteral("Aus einer LKH-Datenbank importieren"), QStringLiteral("Caption"), QStringLiteral("frmImportLinkhort"));
    // NoOpenDB is the one key of frmImportLinkhort besides its Caption.
    AddLanguageText(QStringLiteral("Die zu importierende Datenbank konnte nicht geöffnet werden"), QStringLiteral("NoOpenDB"), QStringLiteral("frmImportLinkhort"));

    // frmMain
    AddLanguageText(QStringLiteral("Linkhort 3.0"), QStringLiteral("Caption"), QStringLiteral("frmMain"));
    // The menu keys of frmMain carry the prefix mnu, and most of their texts mark one letter with
    // an &.
    AddLanguageText(QStringLiteral("&Datei"), QStringLiteral("mnuFile"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Beenden"), QStringLiteral("mnuExit"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Export"), QStringLiteral("mnuExport"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Import"), QStringLiteral("mnuImport"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Neu"), QStringLiteral("mnuNew"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("Ö&ffnen"), QStringLiteral("mnuOpen"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Komprimieren"), QStringLiteral("mnuCompact"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("S&chliessen"), QStringLiteral("mnuClose"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Dubletten-Kontrolle"), QStringLiteral("mnuDublettes"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Kennwortschutz"), QStringLiteral("mnuPassword"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Suchen"), QStringLiteral("mnuSearch"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Extras"), QStringLiteral("mnuExtras"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Optionen"), QStringLiteral("mnuSettings"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Papierkorb leeren"), QStringLiteral("mnuEmptyTrash"), QStringLiteral("frmMain"));
    // The text of mnuHelp is only an & followed by a question mark.
    AddLanguageText(QStringLiteral("&?"), QStringLiteral("mnuHelp"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Infos"), QStringLiteral("mnuInfos"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&HTML-Seite"), QStringLiteral("mnuHTMLFile"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("Ordner mit &Internetverknüpfungen (.url)"), QStringLiteral("mnuInternetExplorer"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("HTML-Lesezeichendatei (Firefox, Chromium, &Netscape)"), QStringLiteral("mnuNetscape"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Opera-Hotlist (.adr)"), QStringLiteral("mnuOpera"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("&Linkhort"), QStringLiteral("mnuLinkhort"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral(" Gewählter Eintrag "), QStringLiteral("SelectedEntry"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("S&peichern"), QStringLiteral("Save"), QStringLiteral("frmMain"));
    // CdlTitleNew and CdlTitleOpen hold plain titles, with neither an & nor a marker.
    AddLanguageText(QStringLiteral("Neue Datenbank"), QStringLiteral("CdlTitleNew"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("Datenbank öffnen"), QStringLiteral("CdlTitleOpen"), QStringLiteral("frmMain"));

    // frmMain: a store from an FTP server whose changes did not reach it
    AddLanguageText(QStringLiteral("Die Änderungen an %1 sind noch nicht auf dem Server. Die Datenbank bleibt geöffnet, bis Sie gewählt haben, was mit ihnen geschehen soll."), QStringLiteral("FtpUploadChoice"), QStringLiteral("frmMain"));
    // FtpUploadRetry, FtpUploadSaveLocal and FtpUploadDiscard name three choices.
    // FtpUploadSaveLocal ends in an ellipsis character, while FtpSaveLocalTitle holds the same
    // words without it.
    AddLanguageText(QStringLiteral("Erneut versuchen"), QStringLiteral("FtpUploadRetry"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("Lokal speichern unter …"), QStringLiteral("FtpUploadSaveLocal"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("Verwerfen"), QStringLiteral("FtpUploadDiscard"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("Lokal speichern unter"), QStringLiteral("FtpSaveLocalTitle"), QStringLiteral("frmMain"));
    // FtpAskDiscard takes one value, placed directly after "an".
    AddLanguageText(QStringLiteral("Wollen Sie die Änderungen an %1 wirklich verwerfen? Sie gehen dann verloren."), QStringLiteral("FtpAskDiscard"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("Das Hochladen wurde abgebrochen."), QStringLiteral("FtpUploadCancelled"), QStringLiteral("frmMain"));
    // FtpCopyKept takes two values in order and puts a line break in front of %2.
    AddLanguageText(QStringLiteral("Die lokale Kopie von %1 enthielt Änderungen, die nicht hochgeladen wurden. Sie wurde aufbewahrt unter:\r\n%2"), QStringLiteral("FtpCopyKept"), QStringLiteral("frmMain"));
    // FtpCopyNotKept also takes %1 and then %2, but with no line break between them.
    AddLanguageText(QStringLiteral("Die lokale Kopie von %1 enthält Änderungen, die nicht hochgeladen wurden, und konnte nicht nach %2 gesichert werden. Sie wird nicht überschrieben; die Datei wird nicht geöffnet."), QStringLiteral("FtpCopyNotKept"), QStringLiteral("frmMain"));
    AddLanguageText(QStringLiteral("einer früher geöffneten Datei"), QStringLiteral("FtpCopyUnknownAddress"), QStringLiteral("frmMain"));

    // frmMove
    AddLanguageText(QStringLiteral("Verschieben"), QStringLiteral("Caption"), QStringLiteral("frmMove"));
    AddLanguageText(QStringLiteral("&Verschieben"), QStringLiteral("ButtonMove"), QStringLiteral("frmMove"));
    // MoveTo repeats the frmCheckLinks text under frmMove, so either one can change without
    // touching the other.
    AddLanguageText(QStringLiteral("Verschieben nach:"), QStringLiteral("MoveTo"), QStringLiteral("frmMove"));

    // frmOptionen
    AddLanguageText(QStringLiteral("Linkhort Optionen"), QStringLiteral("Caption"), QStringLiteral("frmOptionen"));
    // The five keys starting with tab hold the page names of the options window.
    AddLanguageText(QStringLiteral("Allgemein"), QStringLiteral("tabGeneral"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Browser"), QStringLiteral("tabBrowser"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Bookmarks hinzufügen"), QStringLiteral("tabAddBookmarks"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Sortieren"), QStringLiteral("tabSortBaumstruct"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Oberfläche"), QStringLiteral("tabInterface"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Ordner / Bookmark"), QStringLiteral("Folder"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral(" Verschiedenes "), QStringLiteral("Misc"), QStringLiteral("frmOptionen"));
    // Labels of check boxes carry no &, unlike the menu texts.
    AddLanguageText(QStringLiteral("Symbol in der Tray anzeigen"), QStringLiteral("ShowInTray"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Papierkorb verwenden"), QStringLiteral("UseTrash"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral(" Start "), QStringLiteral("Startup"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Linkhort beim Anmelden automatisch starten"), QStringLiteral("StartWithWindows"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Zuletzt geöffnete Datenbank wieder öffnen"), QStringLiteral("ReopenDB"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral(" Automatische Updates "), QStringLiteral("AutoUpdate"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Automatisch auf Update prüfen"), QStringLiteral("CheckUpdate"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Alle"), QStringLiteral("EveryXDays1"), QStringLiteral("frmOptionen"));
    // EveryXDays1 and EveryXDays2 hold the words before and after a number. Neither has a marker,
    // so the number belongs to neither text.
    AddLanguageText(QStringLiteral("Tage prüfen"), QStringLiteral("EveryXDays2"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("&Jetzt prüfen"), QStringLiteral("CheckNow"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral(" Links normalerweise öffnen mit "), QStringLiteral("NormallyOpenWith"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral(" Links öffnen "), QStringLiteral("OpenURL"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("In neuem Fenster öffnen"), QStringLiteral("NewWindow"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Browserfenster maximieren"), QStringLiteral("MaximizeBrowser"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral(" Installierte Browser "), QStringLiteral("InstalledBrowsers"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Globale Shortcuts aktivieren"), QStringLiteral("ActivateShortcuts"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral(" Globale Shortcuts "), QStringLiteral("GlobalShortcuts"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Aktion:"), QStringLiteral("Action"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Aktiviert"), QStringLiteral("Activated"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Tastenkombination:"), QStringLiteral("Shortcut"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("(Betätigen Sie die gewünschte Tastenkombination)"), QStringLiteral("PressShortcut"), QStringLiteral("frmOptionen"));
    // URLvIE, URLvNC and URLvOP share one text with a single %1, filled by the first value the
    // caller passes.
    AddLanguageText(QStringLiteral("URL von %1"), QStringLiteral("URLvIE"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("URL von %1"), QStringLiteral("URLvNC"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("URL von %1"), QStringLiteral("URLvOP"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("URL aus Zwischenablage"), QStringLiteral("URLvClip"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Linkhort aktivieren"), QStringLiteral("ActivateLKH"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Bookmark suchen"), QStringLiteral("SearchBookmark"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Zwischenablage überwachen"), QStringLiteral("WatchClipboard"), QStringLiteral("frmOptionen"));
    // SortBy has its marker followed by a full stop, with spaces around it: 2 gives " 2.
    // Sortierschlüssel ".
    AddLanguageText(QStringLiteral(" %1. Sortierschlüssel "), QStringLiteral("SortBy"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Aufsteigend"), QStringLiteral("Ascending"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Absteigend"), QStringLiteral("Descending"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("(ohne)"), QStringLiteral("Nothing"), QStringLiteral("frmOptionen"));
    // A lookup of HiglightRecentlyVisited must use this spelling; only case is ignored.
    AddLanguageText(QStringLiteral(" Kürzlich besuchte Links hervorheben "), QStringLiteral("HiglightRecentlyVisited"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Wie viele Tage:"), QStringLiteral("HowManyDays"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Farbe:"), QStringLiteral("Color"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Beispiel-Link"), QStringLiteral("SampleLink"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral(" Sicherheitsabfragen "), QStringLiteral("SecQuestions"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral(" Verbindungen (FTP, Mail, Linkprüfung) "), QStringLiteral("Connections"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Zertifikatsdatei:"), QStringLiteral("CAFile"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Unverschlüsselte FTP-Verbindungen erlauben"), QStringLiteral("FTPAllowUnencrypted"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Größte Datei beim Herunterladen (MB):"), QStringLiteral("FTPMaxDownloadMB"), QStringLiteral("frmOptionen"));
    // NoCertificateInFile takes one value, placed without quotes.
    AddLanguageText(QStringLiteral("Die Zertifikatsdatei %1 enthält kein Zertifikat (PEM-Format). Bitte wählen Sie eine andere Datei oder leeren Sie das Feld."), QStringLiteral("NoCertificateInFile"), QStringLiteral("frmOptionen"));
    // This AskDelete and the AskDelete of misc hold different texts: this one is the label of an
    // option, and the one in misc is the question itself.
    AddLanguageText(QStringLiteral("Vor dem Löschen"), QStringLiteral("AskDelete"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Beim Löschen von Ordnern mit Untereinträgen"), QStringLiteral("AskDeleteWithSubitems"), QStringLiteral("frmOptionen"));
    // A lookup of AskEmtpyFolderOrTrash must match this spelling, apart from case.
    AddLanguageText(QStringLiteral("Vor dem Leeren eines Ordners oder des Papierkorbs"), QStringLiteral("AskEmtpyFolderOrTrash"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Beim Verlassen eines geänderten Eintrags"), QStringLiteral("AskSaveEntry"), QStringLiteral("frmOptionen"));
    AddLanguageText(QStringLiteral("Vor dem Zusammenführen von Ordnern"), QStringLiteral("AskMerging"), QStringLiteral("frmOptionen"));

    // frmPasswortschutz
    AddLanguageText(QStringLiteral("Kennwort festlegen"), QStringLiteral("Caption"), QStringLiteral("frmPasswortschutz"));
    AddLanguageText(QStringLiteral("Altes Kennwort:"), QStringLiteral("OldPassword"), QStringLiteral("frmPasswortschutz"));
    AddLanguageText(QStringLiteral("Neues Kennwort:"), QStringLiteral("NewPassword"), QStringLiteral("frmPasswortschutz"));
    AddLanguageText(QStringLiteral("Bestätigen"), QStringLiteral("Repeat"), QStringLiteral("frmPasswortschutz"));
    // RepeatHint puts two button words in single quotes, and the quotes are part of the stored
    // text.
    AddLanguageText(QStringLiteral("Bestätigen Sie das neue Passwort, indem Sie es nochmals in das Feld 'Bestätigen' eingeben und anschliessend auf 'OK' klicken."), QStringLiteral("RepeatHint"), QStringLiteral("frmPasswortschutz"));
    AddLanguageText(QStringLiteral("Das alte Passwort ist falsch!"), QStringLiteral("WrongPassword"), QStringLiteral("frmPasswortschutz"));

    // frmSelectFolder
    AddLanguageText(QStringLiteral("Ordner wählen"), QStringLiteral("Caption"), QStringLiteral("frmSelectFolder"));
    // Choose is the only key of frmSelectFolder besides Caption.
    AddLanguageText(QStringLiteral("Wählen Sie bitte einen Ordner:"), QStringLiteral("Choose"), QStringLiteral("frmSelectFolder"));

    // ctlBaumstruktur
    AddLanguageText(QStringLiteral("Aufrufen"), QStringLiteral("OpenBookmark"), QStringLiteral("ctlBaumstruktur"));
    // OpenBookmarkWith ends in two dots, exactly as written.
    AddLanguageText(QStringLiteral("Aufrufen mit.."), QStringLiteral("OpenBookmarkWith"), QStringLiteral("ctlBaumstruktur"));
    AddLanguageText(QStringLiteral("Neuer Bookmark"), QStringLiteral("NewBookmark"), QStringLiteral("ctlBaumstruktur"));
    AddLanguageText(QStringLiteral("Neuer Ordner"), QStringLiteral("NewFolder"), QStringLiteral("ctlBaumstruktur"));
    AddLanguageText(QStringLiteral("Löschen"), QStringLiteral("Delete"), QStringLiteral("ctlBaumstruktur"));
    AddLanguageText(QStringLiteral("Papierkorb leeren"), QStringLiteral("EmptyTrash"), QStringLiteral("ctlBaumstruktur"));
    AddLanguageText(QStringLiteral("Ordner leeren"), QStringLiteral("EmptyFolder"), QStringLiteral("ctlBaumstruktur"));
    AddLanguageText(QStringLiteral("Umbenennen"), QStringLiteral("Rename"), QStringLiteral("ctlBaumstruktur"));
    AddLanguageText(QStringLiteral("Kopieren"), QStringLiteral("Copy"), QStringLiteral("ctlBaumstruktur"));
    AddLanguageText(QStringLiteral("Ausschneiden"), QStringLiteral("Cut"), QStringLiteral("ctlBaumstruktur"));
    AddLanguageText(QStringLiteral("Einfügen"), QStringLiteral("Paste"), QStringLiteral("ctlBaumstruktur"));
    AddLanguageText(QStringLiteral("Verschieben"), QStringLiteral("Move"), QStringLiteral("ctlBaumstruktur"));
    // The keys of ctlBaumstruktur are separate from misc, so NewFolder here and DBNewFolder in
    // misc can hold the same words independently.
    AddLanguageText(QStringLiteral("Eigenschaften"), QStringLiteral("Properties"), QStringLiteral("ctlBaumstruktur"));

    // cMenuLoadStruct
    AddLanguageText(QStringLiteral("Wiederherstellen"), QStringLiteral("Restore"), QStringLiteral("cMenuLoadStruct"));
    // The last section has two entries. After it, LanguageTableCount counts every text this fill
    // added, together with any texts that were present before.
    AddLanguageText(QStringLiteral("Beenden"), QStringLiteral("Exit"), QStringLiteral("cMenuLoadStruct"));
}
// clang-format on
