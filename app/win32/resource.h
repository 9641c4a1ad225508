// Resource numbers shared by lodrin.rc and the window.
#pragma once

#define IDI_LODRIN 1
