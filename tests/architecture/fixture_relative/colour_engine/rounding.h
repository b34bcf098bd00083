#pragma once
#include "../platform/binarystream.h"
