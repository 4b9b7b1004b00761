/*
 * Keeps the whole user guide as a table built into the program, one row of six sections for each
 * of five languages, and hands out a row by reference. The strings are views over literals, so a
 * lookup copies and allocates nothing, and what it returns stays valid as long as the program
 * runs. The help view walks a row from first to last and makes a heading and a body of each
 * section, so the order within a row is the order on screen. It decodes the bytes as UTF-8, which
 * the accented letters of the Spanish row depend on.
 */
#include "panels/TavoHelpSections.h"

namespace tavo {

namespace {

// Indexed by Language.
const std::array<HelpSectionList, 5> sectionsByLanguage { {
    // English
    HelpSectionList { {
        { "Setlists and songs",
          "TAVO organizes a live setup into .tavo setlists. Each song stores tempo, notes, keyboard range, channels, plugins, playback, effects and MIDI Learn assignments." },
        { "Channels and instruments",
          "Each channel can load a plug-in instrument (LV2 or VST3), the audio-file player or the video-clip player. Volume, gain, reverb, mute, solo, split, transpose and effects are saved per song." },
        { "Playback",
          "The Playback channel plays an audio file from an entry point to an exit point, with optional loop, preview and configurable stop behavior." },
        { "Live Mode",
          "Live Mode blocks risky edits. P or space runs Panic, 1-9 mutes channels, Cmd+1-9 sets exclusive solo, 0 mutes master and up/down changes songs." },
        { "MIDI Learn",
          "Enable Learn, click a highlighted control, then move a MIDI control. The assignment is saved in the song inside the .tavo file." },
        { "Plugins",
          "TAVO saves plugin state when the setlist is saved. If a plugin changes parameters through MIDI, the setlist is marked dirty so you can save those changes." },
    } },
    // Spanish
    HelpSectionList { {
        { "Setlists y canciones",
          "TAVO organiza el directo en setlists .tavo. Cada canción guarda tempo, notas, rango del teclado, canales, plugins, playback, efectos y asignaciones MIDI Learn." },
        { "Canales e instrumentos",
          "Cada canal puede cargar un instrumento plug-in (LV2 o VST3), el reproductor de archivos de audio o el reproductor de clips de vídeo. Puedes ajustar volumen, gain, reverb, mute, solo, split, transposición y efectos por canal." },
        { "Playback",
          "El canal Playback reproduce un archivo de audio desde una entrada hasta una salida, con loop opcional, preescucha y comportamiento de parada configurable." },
        { "Modo Live",
          "El modo Live bloquea ediciones peligrosas y permite tocar con seguridad. Usa P o espacio para Panic, 1-9 para mute de canales, Cmd+1-9 para solo exclusivo, 0 para mute master y arriba/abajo para cambiar de canción." },
        { "MIDI Learn",
          "Activa Learn, pulsa un control resaltado y mueve un control MIDI. La asignación se guarda en la canción del fichero .tavo." },
        { "Plugins",
          "TAVO guarda el estado de los plugins al guardar el setlist. Si un plugin cambia parámetros mediante MIDI, el setlist se marca como modificado para que puedas guardar esos cambios." },
    } },
    // French
    HelpSectionList { {
        { "Setlists et morceaux",
          "TAVO organise le live en setlists .tavo. Chaque morceau conserve tempo, notes, plage clavier, canaux, plugins, playback, effets et assignations MIDI Learn." },
        { "Canaux et instruments",
          "Chaque canal peut charger un instrument plug-in (LV2 ou VST3), le lecteur de fichiers audio ou le lecteur de clips video. Vous pouvez regler volume, gain, reverb, mute, solo, split, transposition et effets." },
        { "Playback",
          "Le canal Playback lit un fichier audio entre un point d'entree et un point de sortie, avec boucle optionnelle, pre-ecoute et mode d'arret configurable." },
        { "Mode Live",
          "Le mode Live bloque les editions sensibles. P ou espace lance Panic, 1-9 mute les canaux, Cmd+1-9 met un canal en solo exclusif, 0 mute le master, haut/bas change de morceau." },
        { "MIDI Learn",
          "Activez Learn, cliquez un controle surligne puis bougez un controle MIDI. L'assignation est stockee dans le morceau du fichier .tavo." },
        { "Plugins",
          "TAVO sauvegarde l'etat des plugins avec le setlist. Si un plugin change via MIDI, le setlist est marque comme modifie." },
    } },
    // Italian
    HelpSectionList { {
        { "Scalette e brani",
          "TAVO organizza il live in scalette .tavo. Ogni brano salva tempo, note, estensione tastiera, canali, plugin, playback, effetti e assegnazioni MIDI Learn." },
        { "Canali e strumenti",
          "Ogni canale puo caricare uno strumento plug-in (LV2 o VST3), il lettore di file audio o il lettore di clip video. Puoi regolare volume, gain, riverbero, mute, solo, split, trasposizione ed effetti." },
        { "Playback",
          "Il canale Playback riproduce un file audio da ingresso a uscita, con loop opzionale, anteprima e comportamento di stop configurabile." },
        { "Modo Live",
          "Il modo Live blocca modifiche rischiose. P o spazio esegue Panic, 1-9 mette in mute i canali, Cmd+1-9 mette un canale in solo esclusivo, 0 il master, su/giu cambia brano." },
        { "MIDI Learn",
          "Attiva Learn, clicca un controllo evidenziato e muovi un controllo MIDI. L'assegnazione viene salvata nel brano del file .tavo." },
        { "Plugin",
          "TAVO salva lo stato dei plugin nel setlist. Se un plugin cambia parametri via MIDI, il setlist viene marcato come modificato." },
    } },
    // German
    HelpSectionList { {
        { "Setlisten und Songs",
          "TAVO organisiert Live-Sets als .tavo Setlisten. Jeder Song speichert Tempo, Notizen, Tastaturbereich, Kanaele, Plugins, Playback, Effekte und MIDI-Learn-Zuweisungen." },
        { "Kanaele und Instrumente",
          "Jeder Kanal kann ein Plug-in-Instrument (LV2 oder VST3), den Audiodatei-Player oder den Videoclip-Player laden. Volume, Gain, Reverb, Mute, Solo, Split, Transpose und Effekte sind speicherbar." },
        { "Playback",
          "Der Playback-Kanal spielt eine Audiodatei von Eingang bis Ausgang, optional geloopt, mit Vorhoeren und konfigurierbarem Stoppverhalten." },
        { "Live-Modus",
          "Der Live-Modus blockiert riskante Bearbeitung. P oder Leertaste ist Panic, 1-9 mutet Kanaele, Cmd+1-9 setzt exklusives Solo, 0 mutet Master, hoch/runter wechselt Songs." },
        { "MIDI Learn",
          "Learn aktivieren, markierten Regler anklicken und MIDI-Regler bewegen. Die Zuweisung wird im Song der .tavo Datei gespeichert." },
        { "Plugins",
          "TAVO speichert Plugin-Zustaende beim Speichern der Setliste. Aendert ein Plugin Parameter per MIDI, wird die Setliste als geaendert markiert." },
    } },
} };

} // namespace

// Picks the row whose place in the table equals the language's numeric value, so the two orders
// have to stay in step: English at 0, then Spanish, French, Italian, and German at 4. A further
// language needs a row appended and the table's size raised from 5 with it. The compiler rejects a
// row or a section too many, but not one too few: the gap is filled with empty views, and the help
// view would lay out blank headings and bodies. The number of sections is fixed by HelpSectionList
// for all languages at once, so a new section has to be written in each row.
const HelpSectionList& helpSections(Language language) noexcept
{
    // The index is not checked, since operator[] of std::array promises no range test: the
    // language has to be one of the values 0 to 4, and a number cast to Language must be limited
    // before it comes here. Value 2, for example, gives the third row, whose first heading is
    // "Setlists et morceaux". Using at() instead would throw on a bad value, and because the
    // function is noexcept that would end the program. The result refers into the constant table,
    // so a caller may keep it, or the views inside it, without copying.
    return sectionsByLanguage[static_cast<std::size_t>(language)];
}

} // namespace tavo
