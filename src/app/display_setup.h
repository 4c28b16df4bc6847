// What every display open is followed by, at start-up and after the
// resolution toggle.
#pragma once

// For the display just opened at the settings' screen size: the viewport,
// the render state (fog as the setting has it) and the console over the
// whole screen.
void set_up_display();
