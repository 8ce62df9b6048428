// The numbered texts of the message boxes, code page 437, exactly as the user sees
// them. ErrorTexts[0] is the fallback for numbers outside the table.
#pragma once

#include <array>
#include <string_view>

namespace viradav {

// Code page 437 letters used below: 0x81 ü, 0x84 ä, 0x8E Ä, 0x94 ö, 0x99 Ö, 0xE1 ß.
constexpr std::array<std::string_view, 38> ErrorTexts = {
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
constexpr std::array<std::string_view, 24> QuestionTexts = {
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

// The notice number is the index itself, so NoticeTexts[3] is "Verify OK", and a new text belongs
// at the end to keep the existing numbers valid. Unlike ErrorTexts, entry 0 is no fallback but an
// empty text, and operator[] does not check its range, so a number must be within 1..5 before it
// is used here. The size is written out: raising it without adding a text compiles and leaves an
// empty entry. An umlaut needs its code page 437 escape, with the literal split when a hex digit
// follows, since "\x81" directly before "b" would be read as one longer escape.
constexpr std::array<std::string_view, 6> NoticeTexts = {
    "",                      // 0: unused
    "Compare OK",            // 1
    "Blanktest OK",          // 2
    "Verify OK",             // 3
    "Datei im Buffer",       // 4
    "Leseschutz aktiviert",  // 5
};

// The blank at each end is part of the text and counts in its length, 8 characters for a 6-letter
// word.
constexpr std::string_view ErrorTitle = " Fehler ";
// Padded like ErrorTitle, which makes it 9 characters long.
constexpr std::string_view NoticeTitle = " Hinweis ";
// At 17 characters this is longer than short errors such as "Lesefehler" (10) but shorter than
// "Dateizugriff nicht möglich:" (27), so either line can be the wider one.
constexpr std::string_view ErrorSuffix = "Abbruch mit <ESC>";
// Carries its own outer blanks, unlike the other two suffixes, so code that pads all three alike
// would give this one double blanks.
constexpr std::string_view QuestionSuffix = " Ja/Nein ";
// With 27 characters this is longer than every entry of NoticeTexts, the longest of which has 20,
// so a width taken from the notice text alone would cut it off.
constexpr std::string_view NoticeSuffix = "Weiter mit beliebiger Taste";

}  // namespace viradav
