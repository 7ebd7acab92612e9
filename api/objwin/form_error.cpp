/*
 * Passes a form's error caption and text to one replaceable function, which writes them to cout
 * until another is installed.
 */
#include "api/objwin/form_error.h"

#include "foundation/stream.h"

namespace {

void logFormError(const string& caption, const string& text)
{
    cout << "ERROR: " << caption << ": " << text << endl;
}

FormErrorShower formErrorShower = logFormError;

}  // namespace

void setFormErrorShower(FormErrorShower shower)
{
    formErrorShower = shower ? shower : logFormError;
}

void showFormError(const string& caption, const string& text)
{
    formErrorShower(caption, text);
}
