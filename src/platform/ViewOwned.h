#pragma once

#include <QObject>

#include <memory>

// Deletes an object the way one that views read must go: later, once the views taken apart in
// the same pass as its owner have let go of it.
struct DeleteLater
{
    void operator()(QObject* object) const
    {
        if (object)
            object->deleteLater();
    }
};

// An object that views read (a list model, say), owned by another that may go before them: a
// page object declared first in a view is destroyed before the view's lists that show its rows.
template<typename T> using ViewOwned = std::unique_ptr<T, DeleteLater>;
