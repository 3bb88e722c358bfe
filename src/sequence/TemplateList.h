#pragma once
// The sequence template list file "Templets.INI" in the program folder and the rules of its two
// dialogs (selection and description), kept as plain values so they are tested without a window.
#include <QString>
#include <cstdint>
#include <vector>

struct TTemplateEntry {
    QString Name; // template file name without folder and ".INI"
    QString Desc;
    QString IT;  // "Single Interval" or "Multible Intervals"
    QString PRT; // display name of the recorder model
};

// The four parallel lists of the selection dialog and its selected entry.
struct TTemplateList {
    std::vector<TTemplateEntry> Entries;
    int Selected = 0;

    // "Delete template": the last entry stays; entry i goes and i - 1 (0 when i was 0) is selected.
    void DeleteSelected();
    // "Edit description" on OK: the text, or the entry number when it is empty.
    void SetSelectedDescription(const QString& Text);
};

// Program folder + "/Templets.INI".
QString TemplateListFile();

// Reads the list file: entries 0 .. Number - 1 (missing keys empty); sets NmsTemplateCount from
// `Number` and NmsTemplateIndex from `Index`. A missing file, and a non-numeric or negative
// `Number`/`Index`, read as 0; an `Index` outside the list selects 0.
TTemplateList LoadTemplateList();

// Appending form: the current template (NmsTemplateName, NmsTemplateDesc, the template's interval
// mode and model name) becomes entry `Number` of the file as it is on disk, which keeps the entries
// another run added. Rewriting form (List given): entries 0 .. n - 1 from List, keys of higher
// entries removed. Both write `Index` and `Number`. False with Error (file and reason) when the file
// cannot be written; the earlier file then stays.
bool WriteTemplateList(bool AppendCurrent, const TTemplateList* List = nullptr, QString* Error = nullptr);

// The description a new template gets from the dialog's text: the text, or the number of listed
// entries (read from the file first) followed by " - No description".
QString NewTemplateDescription(const QString& Text);

// A template name the selection may load: not empty, no folder part, not "." or "..".
bool IsPlainTemplateName(const QString& Name);

// The widgets' side of the template dialogs, registered by the sequence dialogs' module.
class ITemplateDialogs {
public:
    virtual ~ITemplateDialogs() = default;
    // "Select Template": true on OK with NmsTemplateName naming the choice.
    virtual bool SelectTemplate() = 0;
    // "Save NMS as Template": true on OK with NmsTemplateDesc set.
    virtual bool AskTemplateDescription() = 0;
};
void SetTemplateDialogs(ITemplateDialogs* Dialogs);
// The registered dialogs; without any both answer false.
ITemplateDialogs& TemplateDialogs();

// The dialogs' registration back to none. For tests (the list's counters are reset with the
// definition, ResetNmsDefinition).
void ResetTemplateList();
