/*
 * Hands the process to run(), which ends it without returning here.
 */
#include "lib.h"

int main() { orvane::run(); }
