/*
 * Forward-declares App, guarded against being included twice.
 */
#pragma once
struct App;
