#include "views/common/FocusSuccessor.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {

const QString ruleName = QStringLiteral("focusSuccessorRule");

// Kept as a child of the widget it belongs to, so it goes with it.
class Rule : public QObject {
public:
    Rule(QWidget* owner, FocusSuccessor::Candidates successors)
        : QObject(owner)
        , candidates(std::move(successors))
    {
        setObjectName(ruleName);
    }

    FocusSuccessor::Candidates candidates;
};

Rule* ruleOf(const QWidget* widget)
{
    for (QObject* child : widget->children()) {
        if (child && child->objectName() == ruleName) {
            if (auto* rule = dynamic_cast<Rule*>(child))
                return rule;
        }
    }
    return nullptr;
}

} // namespace

namespace FocusSuccessor {

void set(QWidget* from, Candidates candidates)
{
    delete ruleOf(from);
    new Rule(from, std::move(candidates));
}

Candidates of(const QWidget* widget)
{
    QList<QPointer<Rule>> found;
    for (const QWidget* at = widget; at; at = at->isWindow() ? nullptr : at->parentWidget()) {
        if (Rule* rule = ruleOf(at))
            found.append(rule);
    }
    if (found.isEmpty())
        return {};
    // A rule asked after its widget went is left out: it may name what went with it.
    return [found] {
        QList<QWidget*> all;
        for (const QPointer<Rule>& rule : found) {
            if (rule)
                all += rule->candidates();
        }
        return all;
    };
}

} // namespace FocusSuccessor
