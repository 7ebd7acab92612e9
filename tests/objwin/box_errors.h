#pragma once
// The objwin screen tests' error road: a form's errors go to the shell's box, as the
// program installs it at start-up, and the boxes are recorded ("title: text") instead
// of shown.
#include <string>
#include <vector>

#include "api/objwin/form_error.h"
#include "app/error_display.h"

inline std::vector<std::string> errors;

inline void showBoxError(const string& caption, const string& text)
{
    showError(caption, text);
}

inline IMessageBox* recordError(const string& title, const string& text)
{
    errors.push_back(std::string(title.c_str()) + ": " + text.c_str());
    return nullptr;
}
