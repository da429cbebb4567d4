/*
 * Defines the dialog's web address from a macro the build must supply.
 */
#include "dialog/dialog_texts.h"

#ifndef VANTRELO_WEB_ADDRESS
#error "VANTRELO_WEB_ADDRESS comes from the build (CMakeLists.txt)"
#endif

namespace vantrelo {

const char* const kWebAddress = VANTRELO_WEB_ADDRESS;

}  // namespace vantrelo
