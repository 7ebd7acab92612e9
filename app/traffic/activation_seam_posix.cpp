/*
 * Callers need no platform check: both arguments are ignored, null included.
 */
#include "app/traffic/activation_seam.h"

void listenForActivation(ITablePane*, EventListener*) {}
