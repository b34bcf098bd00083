/*
 * Includes app_shell/app.h and forward-declares PartsHpp, at most once.
 */
#pragma once
#include "app_shell/app.h"
struct PartsHpp;
