#pragma once
// The organisation and application names Qt files the program's state under:
// QSettings keeps what the program remembers (the file dialogs' folder, for
// now) in one file of its own, ~/.config/Talvo/talvo_to_pc.conf on Linux
// ($XDG_CONFIG_HOME/Talvo/talvo_to_pc.conf when that is set). Call once, after
// the application object exists and before anything reads settings.

void nameTheProgram();
