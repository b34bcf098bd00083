/*
 * Forward-declares MainWindow, guarded against being included twice.
 */
#pragma once
struct MainWindow;
