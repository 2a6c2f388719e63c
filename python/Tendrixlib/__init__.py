"""Tendrix: character rigging with spline-bent bones and deform fields."""
