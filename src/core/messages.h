// The numbered messages: every error, question and notice by its name, beside the
// texts the boxes show for them (code page 437, exactly as the user sees them).
// The engine reports by these numbers; each face words them from these tables.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace viradav {

// Error numbers (ErrorTexts). 0 shows the detail alone, or " Fehler Nr." and the
// number when there is no detail.
constexpr uint8_t ErrorFreeText = 0;
constexpr uint8_t ErrorRead = 1;                // "Lesefehler"
constexpr uint8_t ErrorWrite = 2;               // "Schreibfehler"
constexpr uint8_t ErrorSwapFile = 3;            // "Fehler mit VIRADAV.$$$"
constexpr uint8_t ErrorNoFile = 4;              // "Kein File:"
constexpr uint8_t ErrorNoDirectoryEntry = 5;    // "Kein Directory-Eintrag:"
constexpr uint8_t ErrorExeFile = 6;             // "EXE-Files nicht verwendbar:"
constexpr uint8_t ErrorOpen = 7;                // "Fehler beim Öffnen von"
constexpr uint8_t ErrorClose = 8;               // "Fehler beim Schließen von"
constexpr uint8_t ErrorHexRangeTooLarge = 9;    // "HEX-Adreßbereich zu groß"
constexpr uint8_t ErrorNoEndRecord = 10;        // "END-Record falsch/fehlt"
constexpr uint8_t ErrorEarlyEnd = 11;           // "EOF vorzeitig erreicht"
constexpr uint8_t ErrorConversion = 12;         // "Konvertierungsfehler in"
constexpr uint8_t ErrorCompare = 13;            // "Vergleichsfehler"
constexpr uint8_t ErrorNoSaveData = 14;         // "SAVE: Keine Daten vorhanden"
constexpr uint8_t ErrorNoHexConversion = 15;    // "Keine HEX-Konvertierung"
constexpr uint8_t ErrorBadPath = 16;            // "Ungültiger Path:"
constexpr uint8_t ErrorNoAccess = 17;           // "Dateizugriff nicht möglich:"
constexpr uint8_t ErrorRenameDrives = 18;       // "RENAME nicht über Drives:"
constexpr uint8_t ErrorBadStartParameter = 19;  // "Ungültiger Start-Parameter"
constexpr uint8_t ErrorStartAboveEnd = 20;      // "SpeicherStart > SpeicherEnde"
constexpr uint8_t ErrorEpromSizeExceeded = 21;  // "EPROM-Size überschritten"
constexpr uint8_t ErrorSwapNotDeleted = 22;     // "VIRADAV.$$$ nicht gelöscht"
constexpr uint8_t ErrorSwapNotOpened = 23;      // "VIRADAV.$$$ nicht geöffnet"
constexpr uint8_t ErrorNotIdentifiable = 24;    // "EPROM nicht identifizierbar"
constexpr uint8_t ErrorNoCard = 25;             // "RE-Vader nicht vorhanden"
constexpr uint8_t ErrorNoSocket = 26;           // "Kein Sockel angeschlossen"
constexpr uint8_t ErrorSystemIo = 27;           // "IO von System belegt"
constexpr uint8_t ErrorNoData = 28;             // "Kein File geladen"
constexpr uint8_t ErrorNotBlank = 29;           // "Nicht gelöscht:"
constexpr uint8_t ErrorBadBytes = 30;           // "Fehlerhafte Bytes:"
constexpr uint8_t ErrorAborted = 31;            // "Aktion abgebrochen"
constexpr uint8_t ErrorSettingsNotLoaded = 32;  // "Konfiguration nicht geladen"
constexpr uint8_t ErrorProgramFailed = 33;      // "Fehlerhafte Programmierung"
constexpr uint8_t ErrorClearEeprom = 34;        // "Clear nur für Einzel-EEPROM"
constexpr uint8_t ErrorLocked = 35;             // "Funktion gesperrt"
constexpr uint8_t ErrorDiskSpace = 36;          // "File > Disk space"
constexpr uint8_t ErrorSecurity = 37;           // "Security-Funktion nur bei 8751"
constexpr uint8_t LastError = 37;

// Question numbers (QuestionTexts). 0 asks the parameter itself as the question.
constexpr uint8_t QuestionFreeText = 0;
constexpr uint8_t QuestionNewFile = 1;        // "Neue Datei lesen?"
constexpr uint8_t QuestionMerge = 2;          // "File hinzuladen?"
constexpr uint8_t QuestionSaveChanged = 3;    // "File @ wurde geändert. SAVE?"
constexpr uint8_t QuestionChooseTarget = 4;   // "EPROM-Typ auswählen?"
constexpr uint8_t QuestionChooseMode = 5;     // "EPROM-Mode auswählen?"
constexpr uint8_t QuestionBadVpp = 6;         // "Wahl unzulässig. VERWENDEN?"
constexpr uint8_t QuestionEmptyBuffer = 7;    // "Kein File geladen. WEITER?"
constexpr uint8_t QuestionKeepChanges = 8;    // "Änderungen übernehmen?"
constexpr uint8_t QuestionOverwriteFile = 9;  // "File @ auf Disk. OVERWRITE?"
constexpr uint8_t QuestionIdentifier = 10;    // "Identifier ist @."
constexpr uint8_t QuestionChangeTo = 11;      // "Nach @ wechseln: FERTIG?"
constexpr uint8_t QuestionNoBlankTest = 12;   // "Kein Blanktest. WEITER?"
constexpr uint8_t QuestionIoAdjustedOld =
    13;                               // "IO-Adresse auf @ justiert. OK?", the text of 22; unused
constexpr uint8_t QuestionQuit = 14;  // "Wollen Sie wirklich beenden?"
constexpr uint8_t QuestionOverwriteBuffer = 15;  // "Daten im Speicher. OVERWRITE?"
constexpr uint8_t QuestionReady = 16;            // "Fertig zum @?"
constexpr uint8_t QuestionMismatch = 17;         // "Vergleichsfehler. WEITER?"
constexpr uint8_t QuestionWrongAdapter = 18;     // "Falscher Adapter. WECHSELN?"
constexpr uint8_t QuestionUnlock = 19;           // "Modify gesperrt. ERLAUBEN?"
constexpr uint8_t QuestionLock = 20;             // "Modify möglich. SPERREN?"
constexpr uint8_t QuestionIoReserved = 21;       // "IO für @ reserviert. BELEGEN?"
constexpr uint8_t QuestionIoAdjusted = 22;       // "IO-Adresse auf @ justiert. OK?"
constexpr uint8_t QuestionSecurity = 23;         // "Leseschutz aktivieren?"
constexpr uint8_t LastQuestion = 23;

// Notice numbers (NoticeTexts).
constexpr uint8_t NoticeCompareOk = 1;   // "Compare OK"
constexpr uint8_t NoticeBlankOk = 2;     // "Blanktest OK"
constexpr uint8_t NoticeVerifyOk = 3;    // "Verify OK"
constexpr uint8_t NoticeInBuffer = 4;    // "Datei im Buffer"
constexpr uint8_t NoticeSecurityOn = 5;  // "Leseschutz aktiviert"
constexpr uint8_t LastNotice = 5;

// Code page 437 letters used below: 0x81 ü, 0x84 ä, 0x8E Ä, 0x94 ö, 0x99 Ö, 0xE1 ß.
constexpr std::array<std::string_view, LastError + 1> ErrorTexts = {
    " Fehler Nr.",                  // 0: numbers outside 1..37
    "Lesefehler",                   // 1
    "Schreibfehler",                // 2
    "Fehler mit VIRADAV.$$$",       // 3
    "Kein File:",                   // 4
    "Kein Directory-Eintrag:",      // 5
    "EXE-Files nicht verwendbar:",  // 6
    "Fehler beim \x99"
    "ffnen von",  // 7  Öffnen
    "Fehler beim Schlie\xE1"
    "en von",  // 8  Schließen
    "HEX-Adre\xE1"
    "bereich zu gro\xE1",              // 9  Adreßbereich, groß
    "END-Record falsch/fehlt",         // 10
    "EOF vorzeitig erreicht",          // 11
    "Konvertierungsfehler in",         // 12
    "Vergleichsfehler",                // 13
    "SAVE: Keine Daten vorhanden",     // 14
    "Keine HEX-Konvertierung",         // 15
    "Ung\x81ltiger Path:",             // 16 Ungültiger
    "Dateizugriff nicht m\x94glich:",  // 17 möglich
    "RENAME nicht \x81"
    "ber Drives:",                    // 18 über
    "Ung\x81ltiger Start-Parameter",  // 19
    "SpeicherStart > SpeicherEnde",   // 20
    "EPROM-Size \x81"
    "berschritten",                   // 21 überschritten
    "VIRADAV.$$$ nicht gel\x94scht",  // 22 gelöscht
    "VIRADAV.$$$ nicht ge\x94"
    "ffnet",                           // 23 geöffnet
    "EPROM nicht identifizierbar",     // 24
    "RE-Vader nicht vorhanden",        // 25
    "Kein Sockel angeschlossen",       // 26
    "IO von System belegt",            // 27
    "Kein File geladen",               // 28
    "Nicht gel\x94scht:",              // 29
    "Fehlerhafte Bytes:",              // 30
    "Aktion abgebrochen",              // 31
    "Konfiguration nicht geladen",     // 32
    "Fehlerhafte Programmierung",      // 33
    "Clear nur f\x81r Einzel-EEPROM",  // 34 für
    "Funktion gesperrt",               // 35
    "File > Disk space",               // 36
    "Security-Funktion nur bei 8751",  // 37
};

// "@" marks where the caller's parameter goes.
constexpr std::array<std::string_view, LastQuestion + 1> QuestionTexts = {
    "",                                 // 0: unused
    "Neue Datei lesen?",                // 1
    "File hinzuladen?",                 // 2
    "File @ wurde ge\x84ndert. SAVE?",  // 3  geändert
    "EPROM-Typ ausw\x84hlen?",          // 4  auswählen
    "EPROM-Mode ausw\x84hlen?",         // 5
    "Wahl unzul\x84ssig. VERWENDEN?",   // 6  unzulässig
    "Kein File geladen. WEITER?",       // 7
    "\x8Enderungen \x81"
    "bernehmen?",                        // 8  Änderungen übernehmen
    "File @ auf Disk. OVERWRITE?",       // 9
    "Identifier ist @.",                 // 10
    "Nach @ wechseln: FERTIG?",          // 11
    "Kein Blanktest. WEITER?",           // 12
    "IO-Adresse auf @ justiert. OK?",    // 13
    "Wollen Sie wirklich beenden?",      // 14
    "Daten im Speicher. OVERWRITE?",     // 15
    "Fertig zum @?",                     // 16
    "Vergleichsfehler. WEITER?",         // 17
    "Falscher Adapter. WECHSELN?",       // 18
    "Modify gesperrt. ERLAUBEN?",        // 19
    "Modify m\x94glich. SPERREN?",       // 20 möglich
    "IO f\x81r @ reserviert. BELEGEN?",  // 21 für
    "IO-Adresse auf @ justiert. OK?",    // 22
    "Leseschutz aktivieren?",            // 23
};

constexpr std::array<std::string_view, LastNotice + 1> NoticeTexts = {
    "",                      // 0: unused
    "Compare OK",            // 1
    "Blanktest OK",          // 2
    "Verify OK",             // 3
    "Datei im Buffer",       // 4
    "Leseschutz aktiviert",  // 5
};

constexpr std::string_view ErrorTitle = " Fehler ";
constexpr std::string_view NoticeTitle = " Hinweis ";
constexpr std::string_view ErrorSuffix = "Abbruch mit <ESC>";
constexpr std::string_view QuestionSuffix = " Ja/Nein ";
constexpr std::string_view NoticeSuffix = "Weiter mit beliebiger Taste";

}  // namespace viradav
