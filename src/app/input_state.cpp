/*
 * Defines the one input state that the header declares.
 */
#include "app/input_state.h"

InputState input_state;
