/*
 * Forward-declares EyeOneMBS, guarded against being included twice.
 */
#pragma once
struct EyeOneMBS;
