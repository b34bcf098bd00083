/*
 * Forward-declares I1CModul, guarded against being included twice.
 */
#pragma once
struct I1CModul;
