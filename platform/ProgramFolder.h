#pragma once
// The program's folder (AppPath): side files are found there, never in the working
// folder. Tests may point it elsewhere.
#include <QString>

// The folder of the program file, ending in '/'.
QString ProgramFolder();
// Overrides the folder (tests); an empty text restores the program's own folder.
void SetProgramFolder(const QString& folder);
