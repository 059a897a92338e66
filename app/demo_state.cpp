/*
 * Defines the one DemoState instance, built before main and destroyed at exit.
 */
#include "app/demo_state.h"

DemoState demo;
