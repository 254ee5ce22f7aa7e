// Every store created under test registers a reset to its initial state, run after each test.
import { act } from '@testing-library/react';
import { afterEach, vi } from 'vitest';
import type * as Zustand from 'zustand';

export * from 'zustand';

const { create: actualCreate, createStore: actualCreateStore } = await vi.importActual<typeof Zustand>('zustand');

const storeResets = new Set<() => void>();

const createUncurried = <T>(creator: Zustand.StateCreator<T>) => {
  const store = actualCreate(creator);
  const initialState = store.getInitialState();
  storeResets.add(() => store.setState(initialState, true));
  return store;
};

export const create = (<T>(creator: Zustand.StateCreator<T>) =>
  typeof creator === 'function' ? createUncurried(creator) : createUncurried) as typeof Zustand.create;

const createStoreUncurried = <T>(creator: Zustand.StateCreator<T>) => {
  const store = actualCreateStore(creator);
  const initialState = store.getInitialState();
  storeResets.add(() => store.setState(initialState, true));
  return store;
};

export const createStore = (<T>(creator: Zustand.StateCreator<T>) =>
  typeof creator === 'function' ? createStoreUncurried(creator) : createStoreUncurried) as typeof Zustand.createStore;

afterEach(() => {
  act(() => storeResets.forEach((reset) => reset()));
});
