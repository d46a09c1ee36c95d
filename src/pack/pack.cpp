// The issue builder's library.
