// Replays a parsed input script as posted window messages. The message queue
// calls in here whenever it runs dry; presenting a frame counts down the
// script's "frames N" waits.
#pragma once

#include <vector>

#include "platform/os/input_script.h"

// Installs the events of a script (active) or forgets any script (none).
void script_replay_start(std::vector<ScriptEvent> events, bool active);
void script_replay_stop();
// True when a script was given, even once it has run out.
bool script_is_active();
// Posts the events up to the next wait or the end; answers on the way are
// kept for the boxes to come. Events wait while no window exists or while
// frames are still owed.
void script_replay_on_idle();
// True when every event has been replayed and no frames are owed.
bool script_is_finished();
void script_replay_on_present();
// The answer for a box about to show: the oldest replayed answer not yet
// taken, else the next unreplayed event when it is an answer. Stores IDOK or
// IDCANCEL and returns 1; 0 when the script has no answer here.
int script_take_answer(int* answer);
