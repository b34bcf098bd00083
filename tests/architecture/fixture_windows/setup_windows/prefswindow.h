/*
 * Includes app_shell/windows.h and forward-declares PrefsWindow, at most once.
 */
#pragma once
#include "app_shell/windows.h"
struct PrefsWindow;
