/*
 * Forward-declares Windows, guarded against being included twice.
 */
#pragma once
struct Windows;
