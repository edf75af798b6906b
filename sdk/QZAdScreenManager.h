#pragma once
// What the interstitial and video managers share: the listener, the host,
// the network choice with its fallback, and the current and previous
// adapters. Each manager keeps one and names its own operations and events;
// Kind gives the adapter type, the listener type, the adapter class of a
// network and the adapter's load and show calls. Main thread only.

#include "sdk/QZAdNetworkConfig.h"
#include "sdk/QZAdViewConfig.h"
#include "sdk/QZNetworkChoice.h"

#include "base/Log.h"

#include <memory>

namespace qz {

template <class Kind> class QZAdScreenManager {
public:
    using Adapter = typename Kind::Adapter;
    using Delegate = typename Kind::Delegate;

    explicit QZAdScreenManager(QZAdKind kind)
        : _choice(kind)
    {
    }

    // The host and listener of a new start (the current adapter keeps its
    // listener until the next load replaces it).
    void start(std::weak_ptr<Delegate> delegate, std::shared_ptr<QZViewController> parent)
    {
        _delegate = std::move(delegate);
        _parent = std::move(parent);
    }
    // A new listener, for the current adapter too.
    void setDelegate(std::weak_ptr<Delegate> delegate)
    {
        _delegate = delegate;
        if (_currAdapter)
            _currAdapter->delegate = std::move(delegate);
    }
    std::shared_ptr<Delegate> delegate() const { return _delegate.lock(); }

    QZAdViewConfig* config()
    {
        if (!_config) {
            _config = QZAdViewConfig::sharedAdViewConfig();
            _config->parseConfig();
        }
        return _config;
    }

    bool isReady() const { return _currAdapter && _currAdapter->isReady(); }

    void nextNetworkAdapter() { _choice.nextNetworkAdapter(*config()); }

    // Builds the chosen network's adapter for `manager` as the current one.
    template <class Manager> void currAdapterLoad(std::shared_ptr<Manager> manager)
    {
        QZAdNetworkConfigPtr net = _choice.netConfig();
        std::shared_ptr<Adapter> adapter
            = Adapter::create(net ? Kind::adapterClass(*net) : nullptr, _delegate, std::move(manager), net, config());
        if (!adapter)
            cc::log("== Not find the right platform. please try again.");
        _lastAdapter = _currAdapter;
        _currAdapter = adapter;
    }

    // A new network's adapter, loading; with `andShow` it shows once loaded.
    template <class Manager> bool load(std::shared_ptr<Manager> manager, bool andShow)
    {
        _isLoadAndShow = andShow;
        nextNetworkAdapter();
        currAdapterLoad(std::move(manager));
        std::shared_ptr<Adapter> adapter = _currAdapter;
        return adapter && Kind::load(*adapter, _parent);
    }

    bool show()
    {
        std::shared_ptr<Adapter> adapter = _currAdapter;
        return adapter && Kind::show(*adapter, _parent);
    }

    // After a load: shows when the load was asked to.
    void showIfAsked()
    {
        if (_isLoadAndShow)
            show();
    }

    // After a failed load: the next network, when the fallback allows one.
    template <class Manager> void nextAdapterAds(std::shared_ptr<Manager> manager)
    {
        if (!_choice.nextAdapterAds(*config()))
            return;
        currAdapterLoad(std::move(manager));
        if (std::shared_ptr<Adapter> adapter = _currAdapter)
            Kind::load(*adapter, _parent);
    }

    // Stops and drops the current adapter and forgets the host, adapters and
    // configuration.
    void stopAdapter()
    {
        if (std::shared_ptr<Adapter> adapter = _currAdapter)
            adapter->stopBeingDelegate();
        _currAdapter.reset();
        _parent.reset();
        _lastAdapter.reset();
        _choice.clearNetConfig();
        _config = nullptr;
    }

    // Also forgets the listener.
    void reset()
    {
        stopAdapter();
        _delegate.reset();
        _isLoadAndShow = false;
    }

    std::shared_ptr<QZViewController> parent() const { return _parent; }
    std::shared_ptr<Adapter> currAdapter() const { return _currAdapter; }
    std::shared_ptr<Adapter> lastAdapter() const { return _lastAdapter.lock(); }
    bool isLoadAndShow() const { return _isLoadAndShow; }
    QZNetworkChoice& choice() { return _choice; }
    const QZNetworkChoice& choice() const { return _choice; }

private:
    std::weak_ptr<Delegate> _delegate;
    std::weak_ptr<Adapter> _lastAdapter;
    std::shared_ptr<Adapter> _currAdapter;
    QZNetworkChoice _choice;
    QZAdViewConfig* _config = nullptr;
    std::shared_ptr<QZViewController> _parent;
    bool _isLoadAndShow = false;
};

} // namespace qz
