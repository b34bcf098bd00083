/*
 * Forward-declares Worker, guarded against being included twice.
 */
#pragma once
struct Worker;
