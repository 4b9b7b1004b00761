/*
 * Looks up the interface wording for a text key in one of the five languages. All wording sits in
 * a single constant table built at compile time, with a row for each key and a column for each
 * language, and the one public function turns its two enum arguments straight into the row and
 * column index. Nothing is searched, loaded or changed at run time, so there is no set-up call to
 * make first and calls from several threads share no mutable state. The position of an entry is
 * its only link to its key: the key name after each row is just a comment, which the compiler does
 * not check.
 */
#include "model/LocalizedText.h"

#include <array>
#include <cstddef>

namespace tavo {

namespace {

using Row = std::array<std::string_view, allLanguages.size()>; // EN, ES, FR, IT, DE

// One row per key, in key order; the columns follow Language.
constexpr std::array<Row, textKeyCount> textTable { {
    {{ "TAVO", "TAVO", "TAVO", "TAVO", "TAVO" }}, // appTitle
    {{ "MUSIC ON STAGE", "MUSIC ON STAGE", "MUSIC ON STAGE", "MUSIC ON STAGE", "MUSIC ON STAGE" }}, // slogan
    {{ "SETLIST", "SETLIST / CANCIONES", "LISTE DE LECTURE", "SCALETTA", "SETLISTE" }}, // setlist
    {{ "Songs", "Canciones", "Morceaux", "Brani", "Songs" }}, // songs
    {{ "No songs in setlist. Add one below!", "No hay canciones. ¡Añade una abajo!", "Aucun morceau. Ajoutez-en un ci-dessous !", "Nessun brano in scaletta. Aggiungine uno sotto!", "Keine Songs in der Setliste. Füge einen hinzu!" }}, // noSongs
    {{ "Add Song", "Añadir Canción", "Ajouter un morceau", "Aggiungi Brano", "Song hinzufügen" }}, // addSong
    {{ "CHANNEL STRIPS", "CANALES DE AUDIO", "TRANCHES DE CONSOLE", "CANALI AUDIO", "KANALZÜGE" }}, // channelStrips
    {{ "+ Add Channel", "+ Añadir Canal", "+ Ajouter un canal", "+ Aggiungi Canale", "+ Kanal hinzufügen" }}, // addChannel
    {{ "Volume", "Volumen", "Volume", "Volume", "Lautstärke" }}, // volume
    {{ "MUTE", "MUTE", "MUTE", "MUTO", "MUTE" }}, // mute
    {{ "SOLO", "SOLO", "SOLO", "SOLO", "SOLO" }}, // solo
    {{ "Plugin", "Plugin", "Module", "Componente", "Plugin" }}, // plugin
    {{ "Empty Slot (Built-in Synth)", "Vacío (Sintetizador Interno)", "Slot Vide (Synthé Interne)", "Slot Vuoto (Sintetizzatore Interno)", "Freier Slot (Interner Synth)" }}, // noPlugin
    {{ "WORK AREA: KEYBOARD CONTROLLER", "ENTORNO DE TRABAJO: TECLADO", "ESPACE DE TRAVAIL : CLAVIER", "AREA DI LAVORO: TASTIERA", "ARBEITSBEREICH: TASTATUR" }}, // keyboard
    {{ "Start Note", "Nota Inicial", "Note de départ", "Nota Iniziale", "Startnote" }}, // startNote
    {{ "Keys", "Teclas", "Touches", "Tasti", "Tasten" }}, // keyCount
    {{ "CRASHED", "CAÍDO", "PLANTÉ", "IN CRASH", "ABGESTÜRZT" }}, // crashed
    {{ "REVIVE", "REVIVIR", "RELANCER", "RIPRISTINA", "BELEBEN" }}, // revive
    {{ "CRASH PLUGIN", "ROMPER PLUGIN", "PLANTAGE PLUGIN", "SIMULA CRASH", "ABSTURZ SIMULIEREN" }}, // simulateCrash
    {{ "Polyphonic Synth (Internal)", "Sinte Polifónico (Interno)", "Synthé Polyphonique (Interne)", "Sintetizzatore Interno", "Interner PolySynth" }}, // builtInSynth
    {{ "Load AU Component", "Cargar Componente AU", "Charger AU", "Carica AU", "Lade AU-Komponente" }}, // loadPluginFile
    {{ "PANIC", "PÁNICO", "PANIQUE", "PANICO", "PANIK" }}, // panic
    {{ "Language", "Idioma", "Langue", "Lingua", "Sprache" }}, // languageLabel
    {{ "RUNNING", "ACTIVO", "EN COURS", "ATTIVO", "AKTIV" }}, // running
    {{ "TEMPO / METRONOME", "TEMPO / METRÓNOMO", "TEMPO / MÉTRONOME", "TEMPO / METRONOMO", "TEMPO / METRONOM" }}, // tempoTitle
    {{ "PERFORMANCE NOTES", "NOTAS / APUNTES", "NOTES DE SCÈNE", "NOTE DI ESECUZIONE", "ANMERKUNGEN" }}, // notesTitle
    {{ "Split / Transpose", "Split / Transposición", "Split / Transposition", "Split / Trasposizione", "Split / Transponieren" }}, // splitTranspose
    {{ "File", "Archivo", "Fichier", "File", "Datei" }}, // fileMenu
    {{ "Edit", "Edición", "Edition", "Modifica", "Bearbeiten" }}, // editMenu
    {{ "Mode", "Modo", "Mode", "Modo", "Modus" }}, // modeMenu
    {{ "Visual", "Visual", "Visuel", "Visual", "Visual" }}, // visualMenu
    {{ "Visual Projection", "Proyeccion visual", "Projection visuelle", "Proiezione visuale", "Visual-Projektion" }}, // visualProjectionWindow
    {{ "Open on", "Abrir en", "Ouvrir sur", "Apri su", "Oeffnen auf" }}, // visualOpenProjection
    {{ "Close Projection", "Cerrar proyeccion", "Fermer la projection", "Chiudi proiezione", "Projektion schliessen" }}, // visualCloseProjection
    {{ "Toggle Full Screen", "Pantalla completa", "Plein ecran", "Schermo intero", "Vollbild" }}, // visualToggleFullscreen
    {{ "Blend Mode", "Modo de mezcla", "Mode de fusion", "Modalita fusione", "Mischmodus" }}, // visualBlendMode
    {{ "Background Video", "Video de fondo", "Video de fond", "Video di sfondo", "Hintergrundvideo" }}, // visualBackgroundVideo
    {{ "Choose Background Video...", "Elegir video de fondo...", "Choisir video de fond...", "Scegli video di sfondo...", "Hintergrundvideo waehlen..." }}, // visualChooseBackgroundVideo
    {{ "Clear Background Video", "Quitar video de fondo", "Supprimer video de fond", "Rimuovi video di sfondo", "Hintergrundvideo entfernen" }}, // visualClearBackgroundVideo
    {{ "No external displays", "No hay pantallas externas", "Aucun ecran externe", "Nessuno schermo esterno", "Keine externen Bildschirme" }}, // visualNoExternalDisplays
    {{ "Help", "Ayuda", "Aide", "Aiuto", "Hilfe" }}, // helpMenu
    {{ "New Setlist", "Nuevo Setlist", "Nouveau Setlist", "Nuova Scaletta", "Neue Setliste" }}, // newSetlist
    {{ "Open Setlist...", "Abrir Setlist...", "Ouvrir Setlist...", "Apri Scaletta...", "Setliste öffnen..." }}, // openSetlist
    {{ "Open Recent", "Abrir Recientes", "Ouvrir Récents", "Apri Recenti", "Zuletzt geöffnet" }}, // openRecent
    {{ "No recent files", "No hay archivos recientes", "Aucun fichier recent", "Nessun file recente", "Keine letzten Dateien" }}, // noRecentFiles
    {{ "Save", "Guardar", "Sauvegarder", "Salva", "Speichern" }}, // saveSetlist
    {{ "Save As...", "Guardar como...", "Enregistrer sous...", "Salva con nome...", "Speichern unter..." }}, // saveSetlistAs
    {{ "Clear Recent Files", "Borrar Recientes", "Effacer l'historique", "Cancella Recenti", "Verlauf löschen" }}, // clearRecent
    {{ "Instruments", "Instrumentos", "Instruments", "Strumenti", "Instrumente" }}, // instruments
    {{ "Search plugin or manufacturer...", "Buscar plugin o fabricante...", "Rechercher plugin ou fabricant...", "Cerca plugin o produttore...", "Plugin oder Hersteller suchen..." }}, // pluginSearchPlaceholder
    {{ "No results", "No hay resultados", "Aucun resultat", "Nessun risultato", "Keine Ergebnisse" }}, // noResults
    {{ "Try a different search", "Prueba con otra busqueda", "Essayez une autre recherche", "Prova un'altra ricerca", "Versuche eine andere Suche" }}, // tryDifferentSearch
    {{ "Change Instrument", "Cambiar instrumento", "Changer d'instrument", "Cambia strumento", "Instrument wechseln" }}, // changeInstrument
    {{ "Remove Instrument", "Quitar instrumento", "Retirer l'instrument", "Rimuovi strumento", "Instrument entfernen" }}, // removeInstrument
    {{ "Empty slot", "Slot vacio", "Slot vide", "Slot vuoto", "Freier Slot" }}, // emptySlot
    {{ "Search effect or manufacturer...", "Buscar efecto o fabricante...", "Rechercher effet ou fabricant...", "Cerca effetto o produttore...", "Effekt oder Hersteller suchen..." }}, // audioEffectSearchPlaceholder
    {{ "No audio effects found", "No hay efectos de audio", "Aucun effet audio trouve", "Nessun effetto audio trovato", "Keine Audioeffekte gefunden" }}, // noAudioEffects
    {{ "Loading plug-ins", "Cargando plug-ins", "Chargement des plug-ins", "Caricamento plug-in", "Plug-ins werden geladen" }}, // loadingAudioUnits
    {{ "Loading audio effect", "Cargando efecto de audio", "Chargement de l'effet audio", "Caricamento effetto audio", "Audioeffekt wird geladen" }}, // loadingAudioEffect
    {{ "Loading master effect", "Cargando efecto de master", "Chargement de l'effet master", "Caricamento effetto master", "Master-Effekt wird geladen" }}, // loadingMasterEffect
    {{ "LIVE MODE", "MODO LIVE", "MODE LIVE", "MODO LIVE", "LIVE-MODUS" }}, // liveModeTitle
    {{ "P / Space = PANIC", "P / Espacio = PANICO", "P / Espace = PANIQUE", "P / Spazio = PANICO", "P / Leertaste = PANIK" }}, // livePanicCommand
    {{ "1-9 = MUTE CHANNEL", "1-9 = MUTE CANAL", "1-9 = MUTE CANAL", "1-9 = MUTO CANALE", "1-9 = KANAL MUTE" }}, // liveMuteChannelsCommand
    {{ "Cmd + 1-9 = SOLO CHANNEL", "Cmd + 1-9 = SOLO CANAL", "Cmd + 1-9 = SOLO CANAL", "Cmd + 1-9 = SOLO CANALE", "Cmd + 1-9 = KANAL SOLO" }}, // liveSoloChannelCommand
    {{ "0 = MUTE MASTER", "0 = MUTE MASTER", "0 = MUTE MASTER", "0 = MUTO MASTER", "0 = MASTER MUTE" }}, // liveMuteMasterCommand
    {{ "Up / Down = SONG", "Arriba / Abajo = CANCION", "Haut / Bas = MORCEAU", "Su / Giu = BRANO", "Hoch / Runter = SONG" }}, // liveSongNavigationCommand
    {{ "Cut Channel", "Cortar canal", "Couper le canal", "Taglia canale", "Kanal ausschneiden" }}, // cutChannel
    {{ "Copy Channel", "Copiar canal", "Copier le canal", "Copia canale", "Kanal kopieren" }}, // copyChannel
    {{ "Paste Channel", "Pegar canal", "Coller le canal", "Incolla canale", "Kanal einsetzen" }}, // pasteChannel
    {{ "Duplicate Channel", "Duplicar canal", "Dupliquer le canal", "Duplica canale", "Kanal duplizieren" }}, // duplicateChannel
    {{ "Delete Channel", "Eliminar canal", "Supprimer le canal", "Elimina canale", "Kanal löschen" }}, // deleteChannel
    {{ "Rename Song", "Renombrar cancion", "Renommer le morceau", "Rinomina brano", "Song umbenennen" }}, // renameSong
    {{ "Delete Song", "Eliminar cancion", "Supprimer le morceau", "Elimina brano", "Song löschen" }}, // deleteSong
    {{ "Tavo Player", "Tavo Player", "Tavo Player", "Tavo Player", "Tavo Player" }}, // playbackTitle
    {{ "Audio file with range, loop and preview", "Archivo de audio con rango, loop y preescucha", "Fichier audio avec plage, boucle et pre-ecoute", "File audio con intervallo, loop e anteprima", "Audiodatei mit Bereich, Loop und Vorhoeren" }}, // playbackSubtitle
    {{ "Tavo Visual", "Tavo Visual", "Tavo Visual", "Tavo Visual", "Tavo Visual" }}, // visualTitle
    {{ "Video clips triggered by notes", "Clips de video disparados por notas", "Clips video declenches par notes", "Clip video attivati dalle note", "Videoclips per Noten triggern" }}, // visualSubtitle
    {{ "No video clips configured", "No hay clips de video configurados", "Aucun clip video configure", "Nessun clip video configurato", "Keine Videoclips konfiguriert" }}, // visualNoClips
    {{ "Add Clip", "Anadir clip", "Ajouter clip", "Aggiungi clip", "Clip hinzufuegen" }}, // visualAddClip
    {{ "Note", "Nota", "Note", "Nota", "Note" }}, // visualNote
    {{ "File", "Archivo", "Fichier", "File", "Datei" }}, // visualFile
    {{ "Choose Video", "Elegir video", "Choisir video", "Scegli video", "Video waehlen" }}, // visualChooseVideo
    {{ "Preview", "Preview", "Apercu", "Anteprima", "Vorschau" }}, // visualPreview
    {{ "Trigger", "Disparo", "Declenchement", "Trigger", "Trigger" }}, // visualTriggerMode
    {{ "Hold", "Mientras Note ON", "Maintien", "Tenuto", "Halten" }}, // visualHoldMode
    {{ "Toggle", "Toggle", "Toggle", "Toggle", "Toggle" }}, // visualToggleMode
    {{ "No audio file selected", "Ningun archivo de audio seleccionado", "Aucun fichier audio selectionne", "Nessun file audio selezionato", "Keine Audiodatei ausgewaehlt" }}, // playbackNoFileSelected
    {{ "Select", "Seleccionar", "Selectionner", "Seleziona", "Auswaehlen" }}, // playbackSelectFile
    {{ "Entry", "Entrada", "Entree", "Ingresso", "Eingang" }}, // playbackEntry
    {{ "Exit", "Salida", "Sortie", "Uscita", "Ausgang" }}, // playbackExit
    {{ "Loop", "Loop", "Boucle", "Loop", "Loop" }}, // playbackLoop
    {{ "PLAY", "PLAY", "PLAY", "PLAY", "PLAY" }}, // playbackPlay
    {{ "STOP", "STOP", "STOP", "STOP", "STOP" }}, // playbackStop
    {{ "Cancel", "Cancelar", "Annuler", "Annulla", "Abbrechen" }}, // playbackCancel
    {{ "Apply", "Aplicar", "Appliquer", "Applica", "Anwenden" }}, // playbackApply
    {{ "Tempo", "Tempo", "Tempo", "Tempo", "Tempo" }}, // playbackTempo
    {{ "Stop behavior", "Como parar", "Mode d'arret", "Modalita stop", "Stoppverhalten" }}, // playbackStopBehavior
    {{ "Stop on key", "Parar con tecla", "Arret touche", "Stop con tasto", "Taste stoppt" }}, // playbackStopOnKey
    {{ "Play to exit", "Hasta salida", "Jusqu'a sortie", "Fino uscita", "Bis Ausgang" }}, // playbackStopAtExit
    {{ "Could not read this audio file.", "No se ha podido leer este archivo de audio.", "Impossible de lire ce fichier audio.", "Impossibile leggere questo file audio.", "Diese Audiodatei konnte nicht gelesen werden." }}, // playbackReadError
    {{ "Preview failed for this audio file.", "La preescucha ha fallado para este archivo.", "La pre-ecoute a echoue pour ce fichier.", "Anteprima non riuscita per questo file.", "Vorhoeren fuer diese Datei fehlgeschlagen." }}, // playbackPreviewError
    {{ "Learn", "Learn", "Learn", "Learn", "Learn" }}, // midiLearn
    {{ "Move MIDI", "Mueve MIDI", "Bougez MIDI", "Muovi MIDI", "MIDI bewegen" }}, // midiLearnWaiting
    {{ "Clear All MIDI Learn", "Borrar todos los Learn MIDI", "Effacer tous les Learn MIDI", "Cancella tutti i Learn MIDI", "Alle MIDI Learn loeschen" }}, // clearMidiLearn
    {{ "Edit Mode", "Modo Edit", "Mode Edit", "Modo Edit", "Edit-Modus" }}, // modeEdit
    {{ "Live Mode", "Modo Live", "Mode Live", "Modo Live", "Live-Modus" }}, // modeLive
    {{ "TAVO Help", "Ayuda de TAVO", "Aide TAVO", "Aiuto TAVO", "TAVO Hilfe" }}, // helpCommand
    {{ "TAVO Help", "Ayuda de TAVO", "Aide TAVO", "Aiuto TAVO", "TAVO Hilfe" }}, // helpTitle
    {{ "Settings", "Configuracion", "Configuration", "Impostazioni", "Einstellungen" }}, // appSettingsMenu
    {{ "I/O Buffer Size", "Buffer de I/O", "Taille buffer I/O", "Buffer I/O", "I/O-Puffer" }}, // audioBufferSize
    {{ "samples", "samples", "echantillons", "campioni", "Samples" }}, // audioSamples
    {{ "Audio Output", "Salida de audio", "Sortie audio", "Uscita audio", "Audioausgang" }}, // audioOutput
    {{ "System Default", "Salida del sistema", "Sortie systeme", "Uscita di sistema", "Systemausgang" }}, // audioSystemDefault
    {{ "No audio outputs found", "No hay salidas de audio", "Aucune sortie audio", "Nessuna uscita audio", "Keine Audioausgaenge" }}, // audioNoOutputs
    {{ "Quit TAVO", "Salir de TAVO", "Quitter TAVO", "Esci da TAVO", "TAVO beenden" }}, // quitApp
    {{ "This audio file is missing.", "Falta este archivo de audio.", "Ce fichier audio est introuvable.", "Questo file audio non si trova.", "Diese Audiodatei fehlt." }}, // playbackFileMissing
    {{ "File missing", "Archivo no encontrado", "Fichier introuvable", "File mancante", "Datei fehlt" }}, // visualClipMissing
    {{ "This video file cannot be played.", "Este archivo de video no se puede reproducir.", "Ce fichier vidéo ne peut pas être lu.", "Questo file video non può essere riprodotto.", "Diese Videodatei kann nicht abgespielt werden." }}, // visualClipUnplayable
    {{ "This audio file holds less audio than its header claims.", "Este archivo de audio contiene menos audio del que indica su cabecera.", "Ce fichier audio contient moins d'audio que ne l'indique son en-tête.", "Questo file audio contiene meno audio di quanto dichiari la sua intestazione.", "Diese Audiodatei enthält weniger Audio, als ihr Dateikopf angibt." }}, // playbackFileCutShort
    {{ "The setlist was not saved.", "El setlist no se ha guardado.", "Le setlist n'a pas été enregistré.", "La scaletta non è stata salvata.", "Die Setliste wurde nicht gespeichert." }}, // setlistNotSaved
    {{ "OK", "Aceptar", "OK", "OK", "OK" }}, // noticeOk
} };

} // namespace

// Returns a view of a string literal, so the text stays valid for the whole run, nothing is
// allocated, and the caller has nothing to free. The result depends on the two arguments alone; a
// caller that keeps the view after the language changes still holds the old wording and has to ask
// again. There is no fallback to English: a row or column left out of the table would compile,
// since std::array fills missing trailing elements with empty views, and would come back as empty
// text. A surplus row or column, by contrast, does not compile.
std::string_view localizedText(TextKey key, Language language) noexcept
{
    // Both enum values serve directly as indexes, so a key with value 2 and Language::german,
    // which is 4, give row 2, column 4: "SETLISTE". Reordering Language, or inserting a row
    // anywhere but at its key's position, shifts the wording without any compile error, so enum
    // and table must change together. A new language also widens every row through
    // allLanguages.size(), and each row then needs its text in the matching column. The array
    // operator does not check bounds: the key must be below textKeyCount and the language one of
    // the declared values, not a number cast from outside that range.
    return textTable[static_cast<std::size_t>(key)][static_cast<std::size_t>(language)];
}

} // namespace tavo
