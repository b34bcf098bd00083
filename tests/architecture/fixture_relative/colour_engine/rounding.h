/*
 * Includes the binary stream header by a relative path, declares Rounding.
 */
#pragma once
#include "../platform/binarystream.h"
struct Rounding;
