/*
 * Forward-declares BinaryStream, guarded against being included twice.
 */
#pragma once
struct BinaryStream;
