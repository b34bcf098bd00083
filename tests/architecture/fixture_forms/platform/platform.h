/*
 * Forward-declares Platform, guarded against being included twice.
 */
#pragma once
struct Platform;
