"""Scripting helpers of the Tendrix package."""
