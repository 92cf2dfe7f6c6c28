#pragma once
// The system's default beep.
void Beep();
